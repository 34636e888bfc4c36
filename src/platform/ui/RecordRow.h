#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brevanto {

// One row of a record list (environments, agents, skills): a symbol on a 40-point disc, the
// record's name with an optional badge, an optional second line, and at the trailing edge a
// chevron in a narrow window or a hairline under the row in a wide one.
class RecordRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordRow(QWidget *parent = nullptr);

    void setSymbol(const QString &symbol, const QColor &symbolColor, const QColor &discColor);
    void setTitle(const QString &title);
    void setBadge(const QString &badge);
    void setSubtitle(const QString &subtitle);
    // Wide windows draw a hairline, narrow ones a chevron.
    void setRegularWidth(bool regular);

    const QString &symbol() const { return m_symbol; }
    const QString &title() const { return m_title; }
    const QString &badge() const { return m_badge; }
    const QString &subtitle() const { return m_subtitle; }
    // What the row shows of its title and subtitle now: the whole, or its start and "…".
    QString shownTitle() const;
    QString shownSubtitle() const;
    bool showsChevron() const { return !m_regular; }
    bool showsHairline() const { return m_regular; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The room of the title (beside its badge) and of the subtitle, from `textLeft` on.
    int textLeft() const;
    int textRight() const;
    int titleRoom() const;

private:
    QString m_symbol;
    QColor m_symbolColor;
    QColor m_discColor;
    QString m_title;
    QString m_badge;
    QString m_subtitle;
    bool m_regular = true;
    bool m_hovered = false;
};

} // namespace brevanto
