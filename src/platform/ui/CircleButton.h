/*
 * Declares a button whose look is a symbol, a diameter and two colours, drawn by its own
 * paintEvent.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brevanto {

// A round icon button (close, send, add...).
class CircleButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleButton(const QString &symbolName, int diameter = 32, QWidget *parent = nullptr);

    void setSymbol(const QString &symbolName);
    void setColors(const QColor &fill, const QColor &symbol);

    // Agrees with the fixed size the constructor sets.
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_diameter;
    QColor m_fill;
    QColor m_symbolColor;
};

} // namespace brevanto
