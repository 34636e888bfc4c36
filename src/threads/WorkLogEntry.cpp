#include "WorkLogEntry.h"

#include "platform/Clock.h"

namespace brevanto {

WorkLogEntry WorkLogEntry::make(WorkLogType type, QString content, QDateTime timestamp)
{
    WorkLogEntry entry;
    entry.id = QUuid::createUuid();
    entry.type = type;
    entry.content = std::move(content);
    entry.timestamp = timestamp.isValid() ? std::move(timestamp) : Clock::shared().now();
    return entry;
}

QString WorkLogEntry::skillTitle(const std::optional<QString> &skillName)
{
    return skillName ? QStringLiteral("Using %1 Skill").arg(*skillName) : QStringLiteral("Using Skill");
}

bool WorkLogEntry::isOpen() const
{
    return (type == WorkLogType::webSearch || type == WorkLogType::deepResearch) && !output;
}

WorkLogEntry WorkLogEntry::withOutput(std::optional<QString> newOutput) const
{
    WorkLogEntry copy = *this;
    copy.output = std::move(newOutput);
    return copy;
}

} // namespace brevanto
