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
    // From now on, Tab goes through the stops inside `container` in the order they are drawn
    // (what stands above first, then what stands to the left; each part's own stops together),
    // where the container's stops begin in the window's order, however late each stop was made:
    // the rows a list places as they come, the items a bar inserts, the chips a composer adds
    // above its text. Put in order when a Tab or Shift+Tab is pressed, so a list that changes at
    // every streamed piece pays nothing for it meanwhile.
    static void keepAsDrawn(QWidget *container);
};

} // namespace brevanto
