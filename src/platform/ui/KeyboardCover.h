#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace brevanto {

class FocusReasonWatch;

// What a panel or a preview lies over takes no key. Qt's Tab chain knows nothing of what stands
// on top of what: a covered control stays visible and enabled to Qt, so Tab walks into it (with
// no ring the person can see), and what is typed next lands there; Return in a covered composer
// sends a task nobody saw.
//
// While a KeyboardCover lives, the keyboard never stays in `covered` outside `cover`: Tab and
// Shift+Tab pass over the covered controls to the next one the person can see (the cover's own,
// or what the cover leaves in sight, such as the window's toolbar), and the keyboard put there
// any other way goes to where it last was in the cover, or to the cover's first control. The
// look of the covered controls does not change (disabling them would grey them while the cover
// slides in).
//
// It belongs to the cover (its parent) and ends with it; end it earlier by deleting it, as a
// cover starts to go.
class KeyboardCover : public QObject {
    Q_OBJECT
public:
    KeyboardCover(QWidget *cover, QWidget *covered);
    ~KeyboardCover() override;

    // Whether `widget` lies under a live cover.
    static bool isCovered(const QWidget *widget);

private:
    bool covers(const QWidget *widget) const;
    void focusMoved(QWidget *now);
    // The control that Tab (Shift+Tab: backwards) reaches from `from`, passing over everything
    // a live cover hides; null when there is none.
    static QWidget *nextVisibleStop(QWidget *from, bool next);
    static FocusReasonWatch &focusReasons();
    static Qt::FocusReason lastFocusReason();

    QPointer<QWidget> m_cover;
    QPointer<QWidget> m_covered;
    QPointer<QWidget> m_lastInside;
};

} // namespace brevanto
