#pragma once

#include <QAbstractButton>

namespace brevanto {

// A row of the settings and legal screens: symbol, title and a trailing chevron. The title is
// shown as given; a destructive row draws symbol and title in red, its chevron stays grey.
class SettingsRowLabel : public QAbstractButton {
    Q_OBJECT
public:
    SettingsRowLabel(const QString &icon, const QString &title, bool isDestructive = false, QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    bool isDestructive() const { return m_destructive; }
    QColor titleColor() const;
    QColor chevronColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    bool m_destructive;
};

} // namespace brevanto
