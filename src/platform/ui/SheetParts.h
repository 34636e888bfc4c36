#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QVBoxLayout;
class QWidget;

namespace brevanto {

class Screen;

// The pieces the composer's sheets share: the title bar with its optional "Done", the centred
// loading or empty state, the scrolling list and its tappable rows.
class SheetParts {
public:
    SheetParts() = delete;

    // One entry of a menu sheet.
    struct MenuEntry {
        QString symbol;
        QColor symbolColor;
        QString title;
        bool chevron = false;
        int verticalPadding = 16;
        std::function<void()> action;
    };

    // Lays out `sheet` with a title bar and returns the column below it. Without `done` the bar
    // has no button.
    static QVBoxLayout *frame(Screen *sheet, const QString &title, std::function<void()> done);
    // A centred state in `column`: a spinner or a symbol (none when empty) over a text.
    static void centredState(QVBoxLayout *column, const QString &symbol, const QString &text, bool busy);
    // A scrolling list in `column`; rows go into the returned layout.
    static QVBoxLayout *list(QVBoxLayout *column);
    // A flat, full-width row that takes taps; its content is laid out by the caller. It has no
    // words of its own, so `name` is what it says to a screen reader (the entry's title).
    static QAbstractButton *row(QVBoxLayout *list, const QString &name);
    // A menu sheet: the title bar over the entries, divided by lines, at the top. A tap only
    // calls the entry's action; closing is the caller's business. Returns the rows in order.
    static QList<QAbstractButton *> menu(Screen *sheet, const QString &title, const QList<MenuEntry> &entries);
};

} // namespace brevanto
