#include "WorkLogEntry.h"

#include "platform/Clock.h"

#include <QRandomGenerator>

namespace brevanto {

namespace {

// A random version-4 UUID. Step ids only need to tell steps apart, so they come from the
// process's seeded generator instead of one system call per step, which showed when a long
// stored run log is rebuilt.
QUuid freshId()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QUuid id;
    id.data1 = words[0];
    id.data2 = quint16(words[1]);
    id.data3 = quint16(((words[1] >> 16) & 0x0fff) | 0x4000);
    const quint64 tail = (quint64(words[2]) << 32) | words[3];
    for (int i = 0; i < 8; ++i)
        id.data4[i] = uchar(tail >> (8 * (7 - i)));
    id.data4[0] = uchar((id.data4[0] & 0x3f) | 0x80);
    return id;
}

} // namespace

WorkLogEntry WorkLogEntry::make(WorkLogType type, QString content, QDateTime timestamp)
{
    WorkLogEntry entry;
    entry.id = freshId();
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
