#pragma once

#include <QScrollArea>

namespace brevanto {

// A strip that scrolls sideways only (a row of cards, a long line of text), inside a page that
// scrolls up and down. A mouse wheel that turns only up and down moves the strip sideways while
// it has room that way, and then leaves the turn to the page, so neither a plain wheel nor the
// page's own scrolling gets stuck on it. A child that the keyboard gives the focus to (Tab) is
// brought into view, so Tab reaches what lies past the strip's edge; a click leaves the strip where
// it is, so it acts on what it landed on.
class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SidewaysScrollArea(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace brevanto
