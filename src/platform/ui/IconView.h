#pragma once

#include <QColor>
#include <QLabel>

namespace brevanto {

// One symbol at a fixed size and colour.
class IconView : public QLabel {
    Q_OBJECT
public:
    IconView(const QString &symbolName, int size, const QColor &color, QWidget *parent = nullptr);

    const QString &symbolName() const { return m_symbol; }
    void setSymbol(const QString &symbolName);
    void setColor(const QColor &color);

private:
    void render();

    QString m_symbol;
    int m_size;
    QColor m_color;
};

// The symbol in second-level text colour, as small icons beside text are drawn.
IconView *iconImage(const QString &systemName, int size, QWidget *parent = nullptr);

} // namespace brevanto
