#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace brevanto {

// The pages of a part of a screen that changes its own step or mode, one shown at a time: a
// card's steps (not linked, awaiting a code, linked), a screen's loading, error, empty and list
// states. Every such change goes through here, for where the keyboard lands.
//
// When the page being left had the keyboard (the button just pressed, the field just sent), it
// lands where no key changes anything: on the stack's landing place (the card, the screen), never
// on a control of the new page, as Qt's own stack hands it on. A Disconnect or Delete that is the
// new step's first control would otherwise take the next Space or Return, and undo what was just
// done. The one exception is the new page's first text box while it is empty: what is typed there
// only fills it (an emptied code field waiting for the code the step asks for).
//
// A keyboard that was elsewhere (the composer, a sidebar, a box in front) stays where it is.
class StepStack : public QWidget {
    Q_OBJECT
public:
    enum class Sizing {
        // As tall as its tallest page, as Qt's stack is: nothing around it moves between steps.
        tallestPage,
        // As tall as the page on show (a card whose steps differ in height).
        shownPage,
    };

    explicit StepStack(QWidget *parent = nullptr, Sizing sizing = Sizing::tallestPage);

    // Where a keyboard on the page being left lands: `landing` (a card, a screen). Unset, the
    // screen that holds the stack, else the stack itself.
    void setLanding(QWidget *landing) { m_landing = landing; }
    QWidget *landing() const;

    // The stack owns its pages; the first one added shows until another is chosen.
    int addWidget(QWidget *page);
    int insertWidget(int index, QWidget *page);
    int count() const { return int(m_pages.size()); }
    QWidget *widget(int index) const { return m_pages.value(index); }
    int indexOf(const QWidget *page) const;

    int currentIndex() const;
    QWidget *currentWidget() const { return widget(currentIndex()); }
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *page);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    // A page deleted, or taken elsewhere, leaves the stack.
    void childEvent(QChildEvent *event) override;

private:
    void showPage(QWidget *page);

    Sizing m_sizing;
    QPointer<QWidget> m_landing;
    QList<QWidget *> m_pages;
    // Qt's stack for the tallest page's size; a column of which only the page on show is laid
    // out for the shown page's.
    QStackedLayout *m_stacked = nullptr;
    QVBoxLayout *m_column = nullptr;
    int m_shown = -1;
};

} // namespace brevanto
