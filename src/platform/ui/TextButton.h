#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brevanto {

// A button that is only its text: links, "Forgot password?", "Skip". Optionally underlined; the
// text dims while disabled.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setUnderlined(bool underlined);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The room left on each side of the words for the keyboard's ring: a link inside running text
    // gives it back to the words before it.
    static constexpr int sideRoom = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// `color` with its alpha set to `opacity` (0 to 1).
QColor withOpacity(QColor color, qreal opacity);
// Text of a label in `color`, for the few labels whose colour is not one of the palette's roles.
void setTextColor(QWidget *label, const QColor &color);

} // namespace brevanto
