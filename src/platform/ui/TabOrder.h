#pragma once

class QWidget;

namespace brevanto {

// Tab's order where Qt's own does not follow the screen: Qt puts a widget made after its window
// at the very end of the window's Tab order (after the toolbar, after every screen), so the rows
// a form builds as it changes (a section opened, a row added) would be reached last.
class TabOrder {
public:
    TabOrder() = delete;

    // The Tab stops inside `container`, in the order they stand in it, right after `after`.
    static void placeAfter(QWidget *after, QWidget *container);
};

} // namespace brevanto
