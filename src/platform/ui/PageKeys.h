#pragma once

#include <QObject>

class QAbstractScrollArea;
class QKeyEvent;
class QScrollArea;
class QWidget;

namespace brevanto {

// A page taller than the window scrolls with the keyboard. A page's scroll area is no Tab stop
// (it shows nothing of the keyboard and takes no typing), so the keys that scroll it are read
// here, for the whole application:
//
// - With the keyboard on the page (its scroll area, the screen around it, a text that only
//   selects with the pointer) or on nothing, PageUp and PageDown, Space and Shift+Space, the
//   arrows, Home and End scroll the page: the one holding the keyboard, else the largest page in
//   sight (inside the box in front, when one is open).
// - A control the keyboard reaches comes into sight: a row of a long list below the page's
//   end is scrolled to, so no key goes where the person cannot see.
//
// Controls keep these keys: a button's Space, a list's arrows, a text box's Home and End.
class PageKeys : public QObject {
    Q_OBJECT
public:
    // Watches the application from now on, once however often it is called.
    static void install();
    // For a scroll view that takes the keyboard itself: Home and End, alone or with Control, take
    // it to its start and end as in any scroll view (Qt's own scroll area reads the page and arrow
    // keys only). Whether the key was one of them.
    static bool scrollToAnEnd(QAbstractScrollArea &view, QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // The page the keys scroll with the keyboard on `focus` (null: on nothing) in `window`.
    static QScrollArea *pageFor(QWidget *focus, QWidget *window);
};

} // namespace brevanto
