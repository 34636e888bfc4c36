#pragma once

#include <QColor>
#include <QWidget>

namespace brevanto {

// One line of the usage card's legend: a colour swatch, the share's name and its value.
class UsageLegendRow : public QWidget {
    Q_OBJECT
public:
    UsageLegendRow(const QColor &color, const QString &label, const QString &value, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const QString &value() const { return m_value; }
    void setValue(const QString &value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_label;
    QString m_value;
};

} // namespace brevanto
