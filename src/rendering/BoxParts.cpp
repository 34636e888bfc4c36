/*
 * Builds labels and centred status stacks from Qt widgets; a stack's text lines go through the
 * same label helper as single labels, while its symbol lines become icon views.
 */
#include "BoxParts.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text, since QLabel's default format guesses and would render tags found in
    // it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel *label, const QColor &color)
{
    // HexArgb keeps the alpha: half-transparent red becomes #80ff0000. Each call replaces the
    // label's whole style sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

QWidget *centeredStatus(const QList<StatusLine> &lines, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setContentsMargins(0, 16, 0, 16);
    stack->setSpacing(8);
    for (const StatusLine &line : lines) {
        // The symbol wins: a line with both shows no text.
        QLabel *item = line.symbol.isEmpty()
            ? plainLabel(line.text, Fonts::system(line.size), line.color, row)
            : new IconView(line.symbol, line.size, line.color, row);
        item->setAlignment(Qt::AlignCenter);
        if (line.symbol.isEmpty())
            item->setWordWrap(true);
        stack->addWidget(item, 0, Qt::AlignHCenter);
    }
    layout->addLayout(stack);
    // Equal stretches on both sides keep the stack in the middle.
    layout->addStretch(1);
    return row;
}

} // namespace brevanto
