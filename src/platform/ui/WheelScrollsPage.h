#pragma once

class QWidget;

namespace brevanto {

// A control whose value a mouse wheel would turn (a picker, a calendar, a time field) on a page
// that scrolls, a sheet's form. A person scrolling the form passes over its controls: the wheel
// over one scrolls the page and leaves its value alone. Only while the person is plainly using the
// control with the keyboard (reached with Tab, or keys pressed in it since, and no pointer press
// on it since) does the wheel turn it. A choice made with a click therefore stays what it is,
// though the click left the keyboard there.
namespace WheelScrollsPage {

// For `control` and every widget inside it now (a calendar's grid, a time field's text).
void apply(QWidget *control);

} // namespace WheelScrollsPage

} // namespace brevanto
