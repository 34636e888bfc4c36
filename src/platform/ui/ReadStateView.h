#pragma once

#include "platform/ReadState.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace brevanto {

class BusyIndicator;
class MessagePanel;
class TextButton;

// Shows a ReadState where the content would stand: a spinner while it loads, why it could not be
// read and Retry when it was not read, nothing once it is loaded (the content then shows in its
// place). Every picker, list, card and page whose content comes from a read shows a failed read
// through one of these, so none of them can show it as an empty account. Retry reads again
// through the state itself.
class ReadStateView : public QWidget {
    Q_OBJECT
public:
    enum class Look {
        // A centred column with a symbol, for a list, a page or a picker sheet.
        panel,
        // One line of words and Retry, for a card or a row of a form.
        line,
    };

    explicit ReadStateView(Look look, QWidget *parent = nullptr);

    // What the view says while loading (empty: the spinner alone), and over the reason of a read
    // that failed ("Couldn't load environments"; empty: the reason alone).
    void setTexts(const QString &loading, const QString &notRead);

    void setState(const ReadState &state);
    const ReadState &state() const { return m_state; }

    // For tests and for the keyboard: what shows.
    QString reasonText() const;
    QAbstractButton *retryButton() const;

private:
    void readAgain();

    Look m_look;
    ReadState m_state;
    QString m_loadingText;
    QString m_notReadText;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QLabel *m_loadingLabel;
    MessagePanel *m_panel = nullptr;
    QLabel *m_lineReason = nullptr;
    TextButton *m_lineRetry = nullptr;
};

} // namespace brevanto
