#include "NamePromptModel.h"

#include "platform/Console.h"

#include <QPointer>

namespace brevanto {

NamePromptModel::NamePromptModel(ProfileSaver saver, QObject *parent)
    : QObject(parent)
    , m_saver(std::move(saver))
{
}

QString NamePromptModel::trimmed(const QString &name)
{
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

void NamePromptModel::save()
{
    if (trimmed(m_userName).isEmpty() || m_isUpdating)
        return;
    setUpdating(true);
    runSave();
}

QCoro::Task<> NamePromptModel::runSave()
{
    QPointer<NamePromptModel> self(this);
    // The name as it is now: typing goes on while the save runs.
    const QString name = trimmed(m_userName);
    try {
        co_await m_saver(name);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Console::line(QStringLiteral("Failed to update display name: ") + QString::fromUtf8(error.what()));
        setUpdating(false);
        co_return;
    }
    if (!self)
        co_return;
    setUpdating(false);
    setShowPrompt(false);
}

} // namespace brevanto
