#include "RunLogFiles.h"

#include "platform/Uuid.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>
#include <vector>

namespace brevanto {

namespace {

const QString workspacePrefix = QStringLiteral("/workspace/");

bool isUserMessage(const LogEntry &entry)
{
    return entry.isUserMessage.value_or(false);
}

// The attachments a user-message entry carries, when it carries a list.
const QList<MessageAttachment> *attachmentsOf(const LogEntry &entry)
{
    if (!isUserMessage(entry) || !entry.metadata || !entry.metadata->attachments)
        return nullptr;
    return &*entry.metadata->attachments;
}

QString withoutWorkspacePrefix(const QString &path)
{
    QString out = path;
    out.remove(workspacePrefix);
    return out;
}

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const QString trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0 || trimmed.size() == 1)
        return trimmed;
    return trimmed.mid(slash + 1);
}

// Lower-cased names and workspace paths of everything the user attached: a file the user
// brought is not something the agent created, even when a run touched it.
QSet<QString> attachedKeys(const QList<LogEntry> &logs)
{
    QSet<QString> keys;
    for (const LogEntry &entry : logs) {
        const QList<MessageAttachment> *attachments = attachmentsOf(entry);
        if (!attachments)
            continue;
        for (const MessageAttachment &attachment : *attachments) {
            if (attachment.workspacePath)
                keys.insert(withoutWorkspacePrefix(*attachment.workspacePath).toLower());
            keys.insert(attachment.name.toLower());
        }
    }
    return keys;
}

const QRegularExpression &savedImagePattern()
{
    static const QRegularExpression p(
        QStringLiteral("(?:\\x{2713}\\s*)?Image saved to:\\s*[\"']?([^\\s\"'\\n]+\\.(?:png|jpg|jpeg|gif|webp))[\"']?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return p;
}

class CreatedFileCollector {
public:
    explicit CreatedFileCollector(QSet<QString> excluded)
        : m_excluded(std::move(excluded))
    {
    }

    void add(const QString &path, const QString &kind)
    {
        if (m_seen.contains(path) || m_excluded.contains(lastPathComponent(path).toLower())
            || m_excluded.contains(withoutWorkspacePrefix(path).toLower()))
            return;
        m_seen.insert(path);
        m_files.append(CreatedFile{Uuid::make(), path, kind});
    }

    QList<CreatedFile> take() { return std::move(m_files); }

private:
    QSet<QString> m_excluded;
    QSet<QString> m_seen;
    QList<CreatedFile> m_files;
};

} // namespace

QString RunLogFiles::cleanedText(const QString &text)
{
    static const QRegularExpression hidden(QStringLiteral("<hidden>[\\s\\S]*?</hidden>\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression system(QStringLiteral("<system>[\\s\\S]*?</system>\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    if (hidden.isValid())
        out.remove(hidden);
    if (system.isValid())
        out.remove(system);
    return out.trimmed();
}

bool RunLogFiles::restoreMessageAttachments(const QList<LogEntry> &logs, QList<ThreadMessage> &messages)
{
    bool changed = false;
    // A message's cleaned text is the same for every entry: each is made once, when first needed.
    std::vector<std::optional<QString>> cleaned(size_t(messages.size()));
    for (const LogEntry &entry : logs) {
        const QList<MessageAttachment> *attachments = attachmentsOf(entry);
        if (!attachments || attachments->isEmpty())
            continue;
        const QString logText = cleanedText(entry.message);
        // An empty text is contained in every message: it would hand these files to the first
        // one. Such an entry matches nothing, and so does a message that cleans to nothing.
        if (logText.isEmpty())
            continue;
        for (qsizetype i = 0; i < messages.size(); ++i) {
            ThreadMessage &message = messages[i];
            if (message.role != u"user")
                continue;
            std::optional<QString> &known = cleaned[size_t(i)];
            if (!known)
                known = cleanedText(message.content);
            const QString &messageText = *known;
            if (messageText.isEmpty())
                continue;
            // Of two texts of one length, each contains the other only when they are equal.
            const bool matches = messageText.size() == logText.size() ? messageText == logText
                : messageText.size() > logText.size()                 ? messageText.contains(logText)
                                                                      : logText.contains(messageText);
            if (matches) {
                message.attachments = *attachments;
                changed = true;
                break;
            }
        }
    }
    return changed;
}

QList<CreatedFile> RunLogFiles::createdFiles(const QList<LogEntry> &logs)
{
    CreatedFileCollector collector(attachedKeys(logs));
    for (const LogEntry &entry : logs) {
        if (!entry.eventType || !entry.metadata)
            continue;
        const LogMetadata &metadata = *entry.metadata;
        if (*entry.eventType == u"file_change" && metadata.filePaths) {
            const QList<QString> &paths = *metadata.filePaths;
            const QList<QString> kinds = metadata.changeKinds.value_or(QList<QString>());
            for (qsizetype i = 0; i < paths.size(); ++i)
                collector.add(paths.at(i), i < kinds.size() ? kinds.at(i) : QStringLiteral("modified"));
        } else if (*entry.eventType == u"command_execution" && metadata.output
                   && savedImagePattern().isValid()) {
            auto it = savedImagePattern().globalMatch(*metadata.output);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const QString captured = m.captured(1);
                if (captured.isEmpty())
                    continue;
                collector.add(captured.startsWith(u'/') ? captured : workspacePrefix + captured,
                              QStringLiteral("created"));
            }
        }
    }
    return collector.take();
}

} // namespace brevanto
