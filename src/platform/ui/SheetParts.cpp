/*
 * Builds the widgets of a sheet from plain Qt layouts and keeps no state of its own. The order of
 * calls matters: frame() gives the sheet its column, centredState() or list() fills that column,
 * and row() adds to the layout that list() returned. The later steps find their parent widget
 * through the layout they are given, so it must already be installed on one. menu() runs the whole
 * chain for a list of entries.
 */
#include "SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

// The column becomes the sheet's own layout, and a widget can hold only one, so this is for a
// sheet that has no layout yet.
QVBoxLayout *SheetParts::frame(Screen *sheet, const QString &title, std::function<void()> done)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    auto *titleLabel = new QLabel(title, sheet);
    titleLabel->setFont(Fonts::system(17, QFont::DemiBold));
    titleLabel->setAlignment(Qt::AlignCenter);
    // This gap mirrors the button's minimum width of 60 on the other side, or the equal gap used
    // without a button, so the title is centred on the sheet and not just in the space left over.
    bar->addSpacing(60);
    bar->addWidget(titleLabel, 1);
    if (done) {
        auto *button = new QPushButton(L("Done"), sheet);
        button->setFlat(true);
        button->setProperty("textRole", u"accent"_s);
        button->setMinimumWidth(60);
        // The lambda holds its own copy of the callback, and the sheet as context ends the
        // connection when the sheet is destroyed.
        QObject::connect(button, &QPushButton::clicked, sheet, [done] { done(); });
        bar->addWidget(button);
    } else {
        bar->addSpacing(60);
    }
    column->addLayout(bar);
    return column;
}

// Appends to the column and clears nothing, so a second call adds a second state below the first.
// When busy, the spinner wins and the symbol is ignored. The stretches before and after share the
// spare height equally.
void SheetParts::centredState(QVBoxLayout *column, const QString &symbol, const QString &text, bool busy)
{
    QWidget *host = column->parentWidget();
    column->addStretch();
    if (busy) {
        auto *spinner = new BusyIndicator(host, 24);
        spinner->setColor(AppTheme::accent());
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (!symbol.isEmpty()) {
        column->addWidget(new IconView(symbol, 40, AppTheme::textTertiary(), host), 0, Qt::AlignHCenter);
    }
    column->addSpacing(12);
    auto *label = new QLabel(text, host);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::system(busy ? 14 : 16, busy ? QFont::Normal : QFont::Medium));
    label->setProperty("textRole", u"secondary"_s);
    column->addWidget(label);
    column->addStretch();
}

QVBoxLayout *SheetParts::list(QVBoxLayout *column)
{
    QWidget *host = column->parentWidget();
    auto *scroll = new QScrollArea(host);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(0);
    // This stretch holds the rows at the top and must stay the last item, since row() and menu()
    // insert at count() - 1.
    rows->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return rows;
}

QAbstractButton *SheetParts::row(QVBoxLayout *list, const QString &name)
{
    auto *button = new QPushButton(list->parentWidget());
    button->setAccessibleName(name);
    button->setFlat(true);
    button->setProperty("surface", u"listRow"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(52);
    // Rows go above the closing stretch.
    list->insertWidget(list->count() - 1, button);
    return button;
}

QList<QAbstractButton *> SheetParts::menu(Screen *sheet, const QString &title, const QList<MenuEntry> &entries)
{
    auto *column = frame(sheet, title, {});
    auto *rows = list(column);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Dividers go only between entries: three entries give rows, divider, row, divider, row in
        // that sense, with none at either end.
        if (i > 0) {
            auto *divider = new QFrame(sheet);
            divider->setFrameShape(QFrame::HLine);
            divider->setProperty("surface", u"divider"_s);
            rows->insertWidget(rows->count() - 1, divider);
        }
        const MenuEntry &entry = entries.at(i);
        auto *button = row(rows, entry.title);
        auto *line = new QHBoxLayout(button);
        line->setContentsMargins(16, entry.verticalPadding, 16, entry.verticalPadding);
        line->setSpacing(14);
        auto *symbol = new IconView(entry.symbol, 18, entry.symbolColor, button);
        symbol->setFixedWidth(24);
        symbol->setAlignment(Qt::AlignCenter);
        line->addWidget(symbol);
        auto *label = new QLabel(entry.title, button);
        label->setFont(Fonts::system(17));
        line->addWidget(label, 1);
        if (entry.chevron)
            line->addWidget(new IconView(u"chevron.right"_s, 14, AppTheme::textTertiary(), button));
        // Copied, because the entry belongs to the caller's list, which may be gone by the time of
        // the tap.
        const std::function<void()> action = entry.action;
        QObject::connect(button, &QAbstractButton::clicked, sheet, [action] {
            if (action)
                action();
        });
        buttons.append(button);
    }
    return buttons;
}

} // namespace brevanto
