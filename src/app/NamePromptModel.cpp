/*
 * Holds the state of the name prompt and runs its save as a coroutine. save() turns away blank
 * names and overlapping saves, clears the old error and starts runSave, which awaits the saver and
 * then closes the prompt or stores a message. State changes go out as signals, which the views
 * follow.
 */
#include "NamePromptModel.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"

#include <QPointer>

namespace brevanto {

NamePromptModel::NamePromptModel(ProfileSaver saver, QObject *parent)
    : QObject(parent)
    , m_saver(std::move(saver))
{
}

QString NamePromptModel::trimmed(const QString &name)
{
    // For " \tAnn " begin stops at 2 and end at 5, which gives "Ann"; a name of blanks alone
    // leaves begin equal to end and gives an empty string.
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

bool NamePromptModel::needsDisplayName(bool hasUser, const std::optional<QString> &displayName)
{
    return !hasUser || !displayName || displayName->isEmpty();
}

void NamePromptModel::setUserName(const QString &name)
{
    m_userName = name;
    Q_EMIT userNameChanged();
}

void NamePromptModel::setShowPrompt(bool show)
{
    m_showPrompt = show;
    Q_EMIT showPromptChanged();
}

void NamePromptModel::setUpdating(bool updating)
{
    m_isUpdating = updating;
    Q_EMIT isUpdatingChanged();
}

void NamePromptModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void NamePromptModel::save()
{
    if (trimmed(m_userName).isEmpty() || m_isUpdating)
        return;
    setErrorMessage(std::nullopt);
    setUpdating(true);
    runSave();
}

QCoro::Task<> NamePromptModel::runSave()
{
    // The model may be destroyed while the saver is awaited, so this guard is tested before any
    // member is touched again.
    QPointer<NamePromptModel> self(this);
    // The name as it is now: typing goes on while the save runs.
    const QString name = trimmed(m_userName);
    bool saved = false;
    std::optional<QString> failure;
    try {
        saved = co_await m_saver(name);
    } catch (const std::exception &) {
        // The exception is current only inside the handler, so its text is made here and kept for
        // later.
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    setUpdating(false);
    // The prompt stays with the typed name and says why, so Continue can try again.
    if (failure || !saved) {
        // A saver that returns false had nobody signed in, hence the sign-in text; a thrown error
        // brings its own description.
        setErrorMessage(failure ? *failure : L("Please sign in again"));
        co_return;
    }
    setShowPrompt(false);
}

} // namespace brevanto
