#pragma once

#include <QWidget>

namespace brevanto {

// A view of a text of any length that lays out the part of it that shows: a long reply, the
// person's own long message. The rest of a long text stands at heights estimated from its length,
// corrected as it comes into view, so opening, resizing and scrolling past it cost what shows.
// Whoever scrolls such a view asks it to lay out the area about to show (layOutArea) before it
// places it, and keeps the line a person reads where it is through a place in the text (placeAt,
// yOf): laying out what stood at an estimate above that line moves it in the view.
class WindowedText : public QWidget {
public:
    using QWidget::QWidget;

    // A place in the text that a reader keeps while the parts around it are laid out: the part at
    // `y` (a block, a row) and where inside it (its share of the part's height, for another width).
    struct Place {
        qreal y = 0;
        int block = -1;
        qreal offset = 0;
        qreal share = 0;
        qreal width = -1;
    };

    // Whether parts of the text stand at estimated heights at the moment; a text laid out whole
    // has nothing more to lay out.
    virtual bool laysOutAsItShows() const = 0;
    // Lays out the parts of the text that reach into [top, bottom] (this widget's own
    // coordinates); true when the height changed.
    virtual bool layOutArea(qreal top, qreal bottom) = 0;
    virtual Place placeAt(qreal y) const = 0;
    // Where that place stands now.
    virtual qreal yOf(const Place &place) const = 0;
};

} // namespace brevanto
