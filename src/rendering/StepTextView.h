#pragma once

#include "RowTextView.h"

namespace brevanto {

// A step's whole text, opened below its row: plain text in the monospaced 12-point font, its own
// line breaks kept and nothing wrapped (the box around it scrolls sideways). The text is a tool's
// output of any size, so it is shown by rows (see RowTextView): a hundred thousand lines open as
// quickly as a few, and the end of a line of megabytes is there to scroll to. The view is as tall
// as its rows, and the page scrolls it; a text taller than a page can hold scrolls itself, by rows.
class StepTextView : public RowTextView {
    Q_OBJECT
public:
    // Space above the first row.
    static constexpr int topInset = 8;

    explicit StepTextView(QWidget *parent = nullptr);
};

} // namespace brevanto
