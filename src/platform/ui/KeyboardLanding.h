#pragma once

#include <functional>

class QWidget;

namespace brevanto::KeyboardLanding {

// Where the keyboard goes on when the control it is on goes: a chip removed with its own button, a
// list's rows drawn anew under it (a copy that marks its row), a row added under its Add button. Qt
// hands the keyboard of a control that goes to the window's next control (the toolbar's first,
// whose Space hides the sidebar) or to nothing; here a part that stays keeps it while the change
// settles, and it then goes where the person goes on.
//
// Call just before `going` goes or has its controls drawn anew; nothing happens unless the
// keyboard is in it. `holder` keeps the keyboard meanwhile. Once what the change set off has
// settled (new controls shown), the keyboard goes to what `next` gives, which is called with the
// control now at the keyboard's place (KeyboardPlace: the control itself if it stayed, else one
// like it where it stood: the next one, or the one before when it was the last; null when none is
// left); without `next`, to that control. With neither, `holder` keeps it: keys scroll it, and
// the next Tab goes on from there. A keyboard the person moved meanwhile is left where it is.
void afterGoing(QWidget *going, QWidget *holder, std::function<QWidget *(QWidget *inPlace)> next = {});

} // namespace brevanto::KeyboardLanding
