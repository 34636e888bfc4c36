#include "StepStack.h"

#include "KeyboardHeld.h"
#include "Screen.h"

#include <QChildEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

namespace {

// A text box with nothing in it: typed keys fill it, and nothing is sent from it.
bool isEmptyTextBox(const QWidget *widget)
{
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return !field->isReadOnly() && field->text().isEmpty();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly() && plain->document()->isEmpty();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly() && rich->document()->isEmpty();
    return false;
}

// The first control of `page` that Tab reaches, in the window's chain.
QWidget *firstTabStop(QWidget *page)
{
    for (QWidget *widget = page->nextInFocusChain(); widget && widget != page && page->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && widget->isVisibleTo(page))
            return widget;
    }
    return nullptr;
}

} // namespace

StepStack::StepStack(QWidget *parent, Sizing sizing)
    : QWidget(parent)
    , m_sizing(sizing)
{
    if (sizing == Sizing::tallestPage) {
        m_stacked = new QStackedLayout(this);
        m_stacked->setContentsMargins(0, 0, 0, 0);
        connect(m_stacked, &QStackedLayout::currentChanged, this, &StepStack::currentChanged);
    } else {
        // Hidden pages take no room in a column: it is as tall as the one on show.
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
    }
}

QWidget *StepStack::landing() const
{
    if (m_landing)
        return m_landing;
    QWidget *screen = Screen::containing(const_cast<StepStack *>(this));
    return qobject_cast<Screen *>(screen) ? screen : const_cast<StepStack *>(this);
}

int StepStack::addWidget(QWidget *page)
{
    return insertWidget(count(), page);
}

int StepStack::insertWidget(int index, QWidget *page)
{
    if (!page || m_pages.contains(page))
        return indexOf(page);
    index = qBound(0, index, count());
    m_pages.insert(index, page);
    if (m_stacked)
        return m_stacked->insertWidget(index, page);
    page->setParent(this);
    m_column->insertWidget(index, page);
    if (m_shown < 0)
        m_shown = index;
    else if (index <= m_shown)
        ++m_shown;
    page->setVisible(index == m_shown);
    return index;
}

int StepStack::indexOf(const QWidget *page) const
{
    return int(m_pages.indexOf(const_cast<QWidget *>(page)));
}

int StepStack::currentIndex() const
{
    return m_stacked ? m_stacked->currentIndex() : m_shown;
}

void StepStack::setCurrentIndex(int index)
{
    setCurrentWidget(widget(index));
}

void StepStack::setCurrentWidget(QWidget *page)
{
    QWidget *leaving = currentWidget();
    if (!page || page == leaving || indexOf(page) < 0)
        return;
    // The window's own record of its keyboard: it holds also while another window is active. A
    // keyboard kept for a control of the page while it is away (a field held while the page's
    // request runs) is on the page.
    const QWidget *focus = KeyboardHeld::standingFor(window()->focusWidget());
    const bool keyboardLeaving = focus && leaving && (focus == leaving || leaving->isAncestorOf(focus));
    // On its landing place before the page goes: hidden with the keyboard, the page would hand it
    // on to the window's next control, and Qt's stack to the new page's first one.
    if (keyboardLeaving)
        landing()->setFocus(Qt::OtherFocusReason);
    showPage(page);
    if (keyboardLeaving) {
        if (QWidget *first = firstTabStop(page); first && isEmptyTextBox(first))
            first->setFocus(Qt::OtherFocusReason);
    }
}

void StepStack::showPage(QWidget *page)
{
    if (m_stacked) {
        m_stacked->setCurrentWidget(page);
        return;
    }
    QWidget *leaving = currentWidget();
    m_shown = indexOf(page);
    page->show();
    if (leaving)
        leaving->hide();
    Q_EMIT currentChanged(m_shown);
}

void StepStack::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildRemoved)
        return;
    const auto removed = std::find_if(m_pages.cbegin(), m_pages.cend(),
                                      [event](const QWidget *page) { return page == event->child(); });
    if (removed == m_pages.cend())
        return;
    const qsizetype at = removed - m_pages.cbegin();
    m_pages.removeAt(at);
    if (m_stacked || at > m_shown)
        return;
    if (at < m_shown) {
        --m_shown;
        return;
    }
    // The page on show went: the one that took its place shows.
    m_shown = m_pages.isEmpty() ? -1 : int(std::min<qsizetype>(at, m_pages.size() - 1));
    if (QWidget *next = currentWidget())
        next->show();
    Q_EMIT currentChanged(m_shown);
}

} // namespace brevanto
