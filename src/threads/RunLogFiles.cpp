#include "RunLogFiles.h"

#include "platform/TextPattern.h"
#include "platform/Uuid.h"

#include <QHash>
#include <QSet>

#include <array>
#include <limits>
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

const TextPattern &savedImagePattern()
{
    static const TextPattern p(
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
    static const TextPattern hidden(QStringLiteral("<hidden>[\\s\\S]*?</hidden>\\s*"),
                                    QRegularExpression::UseUnicodePropertiesOption);
    static const TextPattern system(QStringLiteral("<system>[\\s\\S]*?</system>\\s*"),
                                    QRegularExpression::UseUnicodePropertiesOption);
    return system.removedFrom(hidden.removedFrom(text)).trimmed();
}

namespace {

// A text taking part in the matching: cleaned, with the hash of the whole of it.
struct Cleaned {
    qsizetype index = 0;
    QString text;
    quint64 hash = 0;
};

// Polynomial hashes (modulo 2^64) of every prefix of a text, so that the hash of any window of it
// costs one step. Equal hashes only point at a match: the texts are compared before one counts.
constexpr quint64 hashBase = 0x100000001b3ull;

quint64 hashOf(QStringView text)
{
    quint64 h = 0;
    for (const QChar c : text)
        h = h * hashBase + c.unicode() + 1;
    return h;
}

class WindowHashes {
public:
    // `powers` holds the powers of the base, kept from one text to the next.
    WindowHashes(QStringView text, std::vector<quint64> &powers)
        : m_powers(powers)
    {
        m_prefix.reserve(size_t(text.size()) + 1);
        m_prefix.push_back(0);
        for (const QChar c : text)
            m_prefix.push_back(m_prefix.back() * hashBase + c.unicode() + 1);
        while (powers.size() <= size_t(text.size()))
            powers.push_back(powers.empty() ? 1 : powers.back() * hashBase);
    }
    quint64 of(qsizetype from, qsizetype length) const
    {
        return m_prefix[size_t(from + length)] - m_prefix[size_t(from)] * m_powers[size_t(length)];
    }

private:
    std::vector<quint64> m_prefix;
    const std::vector<quint64> &m_powers;
};

// A text is found inside a longer one through its first characters (its anchor): every window of
// the longer text of the anchor's length is looked up among the anchors of the shorter texts.
constexpr qsizetype anchorSize = 16;

// The texts by the hash of their anchor, one table per anchor length (texts shorter than
// `anchorSize` are their own anchor).
struct Anchors {
    std::array<QHash<quint64, std::vector<qsizetype>>, anchorSize + 1> byLength;

    void add(const Cleaned &text, qsizetype id)
    {
        const qsizetype length = std::min(anchorSize, text.text.size());
        byLength[size_t(length)][hashOf(QStringView(text.text).first(length))].push_back(id);
    }
};

// Calls `visit(at, ids)` for every place `at` of `text` where a window starts that is the anchor of
// some of `anchors`' texts (`ids`, which the visit may shorten).
template <typename Visit>
void forEachAnchorIn(const QString &text, const WindowHashes &windows, Anchors &anchors, Visit visit)
{
    for (qsizetype length = 1; length <= anchorSize && length < text.size(); ++length) {
        QHash<quint64, std::vector<qsizetype>> &table = anchors.byLength[size_t(length)];
        if (table.isEmpty())
            continue;
        for (qsizetype at = 0; at + length <= text.size(); ++at) {
            const auto found = table.find(windows.of(at, length));
            if (found != table.end())
                visit(at, *found);
        }
    }
}

// Whether the shorter `inner` stands in `text` at `at`: its hash first, then its characters, which
// count into `work`.
bool standsAt(const QString &text, const WindowHashes &windows, qsizetype at, const Cleaned &inner, qint64 &work)
{
    const qsizetype size = inner.text.size();
    if (size >= text.size() || at + size > text.size() || windows.of(at, size) != inner.hash)
        return false;
    work += size;
    return QStringView(text).sliced(at, size) == inner.text;
}

constexpr qsizetype noMatch = std::numeric_limits<qsizetype>::max();

} // namespace

bool RunLogFiles::restoreMessageAttachments(const QList<LogEntry> &logs, QList<ThreadMessage> &messages)
{
    const QList<std::pair<qsizetype, QList<MessageAttachment>>> restored = restoredAttachments(logs, messages);
    for (const auto &[index, attachments] : restored)
        messages[index].attachments = attachments;
    return !restored.isEmpty();
}

QList<std::pair<qsizetype, QList<MessageAttachment>>>
RunLogFiles::restoredAttachments(const QList<LogEntry> &logs, const QList<ThreadMessage> &messages)
{
    // The first user message (in thread order) whose cleaned text equals an entry's, contains it
    // or is contained in it takes the entry's attachments; a later entry for the same message
    // wins. Comparing every entry with every message costs their product: each relation is looked
    // up instead, an equal text by its whole text and a contained one by its first characters at
    // every place of the containing text, so the work follows the length of all texts together.
    std::vector<Cleaned> users;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).role != u"user")
            continue;
        // A message that cleans to nothing matches nothing.
        QString text = cleanedText(messages.at(i).content);
        if (!text.isEmpty())
            users.push_back({i, text, hashOf(text)});
    }
    std::vector<Cleaned> entries;
    for (qsizetype j = 0; j < logs.size(); ++j) {
        const QList<MessageAttachment> *attachments = attachmentsOf(logs.at(j));
        if (!attachments || attachments->isEmpty())
            continue;
        // An empty text is contained in every message: it would hand these files to the first
        // one. Such an entry matches nothing.
        QString text = cleanedText(logs.at(j).message);
        if (!text.isEmpty())
            entries.push_back({j, text, hashOf(text)});
    }
    if (users.empty() || entries.empty())
        return {};

    // For each entry, the position in `users` of the first message it matches.
    std::vector<qsizetype> first(entries.size(), noMatch);
    // Equal texts.
    QHash<QString, qsizetype> firstWithText;
    for (size_t u = 0; u < users.size(); ++u) {
        if (!firstWithText.contains(users[u].text))
            firstWithText.insert(users[u].text, qsizetype(u));
    }
    for (size_t e = 0; e < entries.size(); ++e)
        first[e] = firstWithText.value(entries[e].text, noMatch);

    // Texts built to make many windows share an anchor could make the lookups cost as much as the
    // comparisons of every pair: past a budget proportional to all the text, every pair is
    // compared as it comes.
    qsizetype totalText = 0;
    for (const Cleaned &user : users)
        totalText += user.text.size();
    for (const Cleaned &entry : entries)
        totalText += entry.text.size();
    qint64 work = 0;
    const qint64 budget = 64 * qint64(totalText) + 65536;
    std::vector<quint64> powers;

    // A message found inside an entry's text.
    Anchors userAnchors;
    for (size_t u = 0; u < users.size(); ++u)
        userAnchors.add(users[u], qsizetype(u));
    for (size_t e = 0; e < entries.size() && work <= budget; ++e) {
        const QString &text = entries[e].text;
        const WindowHashes windows(text, powers);
        forEachAnchorIn(text, windows, userAnchors, [&](qsizetype at, const std::vector<qsizetype> &candidates) {
            // In thread order: only a message before the best one so far can do better.
            for (const qsizetype u : candidates) {
                if (u >= first[e])
                    break;
                ++work;
                if (standsAt(text, windows, at, users[size_t(u)], work)) {
                    first[e] = u;
                    break;
                }
            }
        });
    }

    // An entry's text found inside a message: messages in thread order, so that the first one to
    // hold an entry is the first it matches this way.
    Anchors entryAnchors;
    for (size_t e = 0; e < entries.size(); ++e)
        entryAnchors.add(entries[e], qsizetype(e));
    for (size_t u = 0; u < users.size() && work <= budget; ++u) {
        const QString &text = users[u].text;
        const WindowHashes windows(text, powers);
        forEachAnchorIn(text, windows, entryAnchors, [&](qsizetype at, std::vector<qsizetype> &candidates) {
            for (size_t k = 0; k < candidates.size();) {
                ++work;
                const qsizetype e = candidates[k];
                // An entry that matched this message or an earlier one is done with.
                if (first[size_t(e)] > qsizetype(u) && !standsAt(text, windows, at, entries[size_t(e)], work)) {
                    ++k;
                    continue;
                }
                first[size_t(e)] = std::min(first[size_t(e)], qsizetype(u));
                candidates[k] = candidates.back();
                candidates.pop_back();
            }
        });
    }

    if (work > budget) {
        // Every pair as it comes, each message's text at hand already.
        for (size_t e = 0; e < entries.size(); ++e) {
            const QString &logText = entries[e].text;
            first[e] = noMatch;
            for (size_t u = 0; u < users.size(); ++u) {
                const QString &messageText = users[u].text;
                // Of two texts of one length, each contains the other only when they are equal.
                const bool matches = messageText.size() == logText.size() ? messageText == logText
                    : messageText.size() > logText.size()                 ? messageText.contains(logText)
                                                                          : logText.contains(messageText);
                if (matches) {
                    first[e] = qsizetype(u);
                    break;
                }
            }
        }
    }

    QList<std::pair<qsizetype, QList<MessageAttachment>>> restored;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (first[e] != noMatch)
            restored.append({users[size_t(first[e])].index, *attachmentsOf(logs.at(entries[e].index))});
    }
    return restored;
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
