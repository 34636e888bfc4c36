#pragma once

#include <QAbstractButton>

namespace brevanto {

// One row of the sidebar: a symbol, a title shown as given, and a chevron where the row opens a
// screen. The active row is drawn on a light rounded highlight.
class ProfileMenuItemLabel : public QAbstractButton {
    Q_OBJECT
public:
    ProfileMenuItemLabel(const QString &icon, const QString &title, bool showChevron, bool isActive,
                         QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    bool showsChevron() const { return m_showChevron; }
    bool isActive() const { return m_isActive; }
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_icon;
    bool m_showChevron;
    bool m_isActive;
};

} // namespace brevanto
