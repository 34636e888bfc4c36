/*
 * Switches between a loading page and a failure page according to a ReadState, and hides itself
 * once the state is loaded. The look given at construction decides which failure widgets exist: a
 * MessagePanel, or a label with a Retry button beside it. setState does all the switching, and the
 * constructor and setTexts run it again with the stored state. A click on Retry in either look
 * goes to readAgain, which asks the state to read again and looks after the keyboard.
 */
#include "ReadStateView.h"

#include "AppTheme.h"
#include "BusyIndicator.h"
#include "CapsuleButton.h"
#include "Fonts.h"
#include "MessagePanel.h"
#include "SystemColors.h"
#include "TextButton.h"

#include "platform/Catalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brevanto {

ReadStateView::ReadStateView(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_pages(new QStackedLayout(this))
    , m_loadingPage(new QWidget(this))
    , m_loadingLabel(new QLabel(m_loadingPage))
{
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_loadingLabel->setTextFormat(Qt::PlainText);
    m_loadingLabel->setWordWrap(true);
    m_loadingLabel->setProperty("textRole", QStringLiteral("secondary"));
    auto *spinner = new BusyIndicator(m_loadingPage, look == Look::panel ? 24 : 16);
    if (look == Look::panel) {
        auto *column = new QVBoxLayout(m_loadingPage);
        column->setSpacing(12);
        // The stretch here and the one below the label share the spare height, which centres the
        // spinner and its words vertically.
        column->addStretch();
        column->addWidget(spinner, 0, Qt::AlignCenter);
        m_loadingLabel->setFont(Fonts::system(15));
        m_loadingLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(m_loadingLabel);
        column->addStretch();
        m_panel = new MessagePanel(this);
        connect(m_panel, &MessagePanel::buttonClicked, this, &ReadStateView::readAgain);
        // Both looks add the loading page first and the failure page second, since setState picks
        // them by index, 0 and 1.
        m_pages->addWidget(m_loadingPage);
        m_pages->addWidget(m_panel);
    } else {
        auto *row = new QHBoxLayout(m_loadingPage);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        m_loadingLabel->setFont(Fonts::system(13));
        row->addWidget(m_loadingLabel, 1);
        auto *failed = new QWidget(this);
        auto *line = new QHBoxLayout(failed);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        m_lineReason = new QLabel(failed);
        m_lineReason->setTextFormat(Qt::PlainText);
        m_lineReason->setWordWrap(true);
        m_lineReason->setFont(Fonts::system(13));
        m_lineReason->setProperty("textRole", QStringLiteral("secondary"));
        line->addWidget(m_lineReason, 1);
        m_lineRetry = new TextButton(L("Retry"), Fonts::system(15, QFont::Medium), AppTheme::accent(), failed);
        connect(m_lineRetry, &QAbstractButton::clicked, this, &ReadStateView::readAgain);
        // Aligned to the top, so Retry stays beside the first line when the reason wraps.
        line->addWidget(m_lineRetry, 0, Qt::AlignTop);
        m_pages->addWidget(m_loadingPage);
        m_pages->addWidget(failed);
    }
    setState(m_state);
}

void ReadStateView::setTexts(const QString &loading, const QString &notRead)
{
    m_loadingText = loading;
    m_notReadText = notRead;
    // The texts reach the labels only through setState, so a change to them has to apply the
    // current state again.
    setState(m_state);
}

void ReadStateView::setState(const ReadState &state)
{
    m_state = state;
    switch (state.kind()) {
    case ReadState::Kind::loaded:
        // The pages stay as they were; a hidden view takes no room in its parent's layout.
        hide();
        return;
    case ReadState::Kind::loading:
        m_loadingLabel->setText(m_loadingText);
        // An empty label would still claim its spacing and push the spinner off centre.
        m_loadingLabel->setVisible(!m_loadingText.isEmpty());
        m_pages->setCurrentIndex(0);
        break;
    case ReadState::Kind::notRead:
        if (m_panel) {
            // With "Couldn't load environments" set and the reason "Timed out", the first is the
            // title and the second the detail. With no text set, "Timed out" moves up to the title
            // and the detail is empty.
            const QString title = m_notReadText.isEmpty() ? state.reason() : m_notReadText;
            const QString detail = m_notReadText.isEmpty() ? QString() : state.reason();
            m_panel->show(QStringLiteral("exclamationmark.triangle"), 40, SystemColors::orange(), title, detail,
                          state.canReadAgain() ? L("Retry") : QString());
        } else {
            // The line look joins the same two into "Couldn't load environments: Timed out".
            m_lineReason->setText(m_notReadText.isEmpty() ? state.reason()
                                                          : m_notReadText + QStringLiteral(": ") + state.reason());
            m_lineRetry->setVisible(state.canReadAgain());
        }
        m_pages->setCurrentIndex(1);
        break;
    }
    // A view not yet placed in its screen shows as its layout takes it: shown now, it would
    // open as a window of its own and take the keyboard from the application's window.
    if (parentWidget())
        QWidget::show();
    else
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

QString ReadStateView::reasonText() const
{
    if (!m_state.isNotRead())
        return {};
    // Reads back what the widgets hold; in the panel look, an empty detail leaves a newline at the
    // end.
    return m_panel ? m_panel->title() + QLatin1Char('\n') + m_panel->detail() : m_lineReason->text();
}

QAbstractButton *ReadStateView::retryButton() const
{
    // m_panel is set in the panel look alone, so it tells the two looks apart here and in
    // setState.
    if (m_panel)
        return m_panel->button();
    return m_lineRetry;
}

void ReadStateView::readAgain()
{
    // The keyboard stays on the view while the read runs: the button it was on goes with its page.
    const bool hadKeyboard = retryButton()->hasFocus();
    // The copy stays intact for the whole call even if the call leads back to setState, which
    // overwrites m_state.
    const ReadState asked = m_state;
    asked.readAgain();
    // If Retry is still on show after the call, the keyboard is left where it is.
    if (hadKeyboard && !retryButton()->isVisible()) {
        setFocusPolicy(Qt::StrongFocus);
        setFocus(Qt::OtherFocusReason);
    }
}

} // namespace brevanto
