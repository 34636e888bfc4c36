/*
 * Words the uncertain or broken endings of a reply from catalog texts. Causes first pass through
 * causeWithinSentence(), and an empty result selects the wording without a cause.
 */
#include "ReplyCutOff.h"

#include "platform/Catalog.h"

namespace brevanto {

namespace {

// A failure's description as it goes on inside a sentence: its capital drops, unless the word is
// all capitals ("HTTP ..."), and it ends as a sentence does. Empty when there is none.
QString causeWithinSentence(const std::optional<QString> &description)
{
    QString cause = description.value_or(QString()).trimmed();
    if (cause.isEmpty())
        return cause;
    // "Connection lost" becomes "connection lost.", while "HTTP 500" keeps its capital because its
    // second letter is one too.
    if (cause.size() > 1 && cause.at(0).isUpper() && !cause.at(1).isUpper())
        cause[0] = cause.at(0).toLower();
    // Any punctuation counts as an ending, so a cause closing with a bracket gets no full stop.
    if (!cause.back().isPunct())
        cause.append(u'.');
    return cause;
}

} // namespace

ReplyCutOff::ReplyCutOff(std::optional<QString> cause)
    : m_cause(std::move(cause))
{
}

ReplyCutOff ReplyCutOff::unread(QString readCause) const
{
    // The copy leaves this cut unchanged and takes its cause and reply id along.
    ReplyCutOff out = *this;
    out.m_readCause = std::move(readCause);
    return out;
}

QString ReplyCutOff::description() const
{
    const QString cause = causeWithinSentence(m_cause);
    const QString cut = cause.isEmpty() ? L("reply_cut_off") : L("reply_cut_off_because %@", {cause});
    const QString readCause = causeWithinSentence(m_readCause);
    if (readCause.isEmpty())
        return cut;
    // The reading failure follows as a second sentence, after the cut's own.
    return cut + u' ' + L("reply_cut_off_unread %@", {readCause});
}

UnconfirmedReplyEnd::UnconfirmedReplyEnd(Doubt doubt, std::optional<QString> cause)
    : m_doubt(doubt)
    , m_cause(std::move(cause))
{
}

QString UnconfirmedReplyEnd::description() const
{
    switch (m_doubt) {
    case Doubt::unread:
        break;
    case Doubt::stillRunning:
        return L("reply_may_be_cut_off_still_running");
    case Doubt::readFailed: {
        const QString cause = causeWithinSentence(m_cause);
        if (!cause.isEmpty())
            return L("reply_may_be_cut_off_unread %@", {cause});
        // A failed read without a cause shares the general text with `unread`.
        break;
    }
    }
    return L("reply_may_be_cut_off");
}

QString unreadRunDescription(const std::optional<QString> &cause)
{
    const QString within = causeWithinSentence(cause);
    return within.isEmpty() ? L("run_progress_unread") : L("run_progress_unread %@", {within});
}

} // namespace brevanto
