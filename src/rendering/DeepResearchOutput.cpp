#include "DeepResearchOutput.h"

#include "TextScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace brevanto {

namespace {

using Status = ParsedDeepResearchOutput::DeepResearchStatus;

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // A number written as an integer that fits 64 bits is kept exactly (its double may round up
    // to 2^63); any other number must be whole and inside the 64-bit range, since converting one
    // beyond it is undefined and would show a nonsense duration or count.
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double d = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(d) || std::floor(d) != d || d < -limit || d >= limit)
        return std::nullopt;
    return qint64(d);
}

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> strings(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

void readLine(QStringView rawLine, ParsedDeepResearchOutput &out)
{
    const QStringView line = textscan::trimmedHorizontally(rawLine);
    if (line.isEmpty() || line.front() != u'{')
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return;
    const std::optional<QString> event = string(object.value(QLatin1String("event")));
    if (!event)
        return;

    if (*event == QLatin1String("start")) {
        out.topic = string(object.value(QLatin1String("topic")));
        out.status = Status::starting;
    } else if (*event == QLatin1String("interaction_started")) {
        out.status = Status::thinking;
    } else if (*event == QLatin1String("thinking")) {
        if (const auto summary = string(object.value(QLatin1String("summary"))))
            out.thinkingSummaries.append(*summary);
        out.status = Status::thinking;
    } else if (*event == QLatin1String("content")) {
        out.status = Status::researching;
    } else if (*event == QLatin1String("status")) {
        if (const auto elapsed = wholeNumber(object.value(QLatin1String("elapsed_seconds"))))
            out.elapsedSeconds = *elapsed;
    } else if (*event == QLatin1String("research_complete") || *event == QLatin1String("complete")) {
        if (const auto report = string(object.value(QLatin1String("report_file"))))
            out.reportFile = report;
        else if (const auto file = string(object.value(QLatin1String("output_file"))))
            out.reportFile = file;
        if (const auto count = wholeNumber(object.value(QLatin1String("sources_count"))))
            out.sourcesCount = *count;
        if (const auto list = strings(object.value(QLatin1String("sources"))))
            out.sources = *list;
        if (const auto elapsed = wholeNumber(object.value(QLatin1String("elapsed_seconds"))))
            out.elapsedSeconds = *elapsed;
        out.status = Status::complete;
    } else if (*event == QLatin1String("error") || *event == QLatin1String("timeout")
               || *event == QLatin1String("connection_timeout")) {
        out.errorMessage = string(object.value(QLatin1String("message")))
                               .value_or(QStringLiteral("Unknown error occurred"));
        out.status = Status::error;
    }
}

void readLines(QStringView text, ParsedDeepResearchOutput &out)
{
    for (const QStringView line : text.tokenize(u'\n'))
        readLine(line, out);
}

} // namespace

ParsedDeepResearchOutput parseDeepResearchOutput(const std::optional<QString> &output)
{
    ParsedDeepResearchOutput out;
    if (output)
        readLines(*output, out);
    return out;
}

QString formatElapsed(qint64 seconds)
{
    if (seconds > 59)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1s").arg(seconds);
}

namespace {

// How much of the end of a text a read compares with what it read before: a poll may hand over a
// rebuilt output, and a stream hands over the same text grown; comparing all of it at every read
// would make a long line cost the square of its length as it grows.
constexpr qsizetype comparedEnd = 64;

QStringView endOf(QStringView text, qsizetype end)
{
    return text.first(end).last(std::min(end, comparedEnd));
}

} // namespace

const ParsedDeepResearchOutput &DeepResearchOutputReader::read(const std::optional<QString> &output)
{
    if (!output) {
        reset();
        return m_state;
    }
    const QStringView text = *output;
    undoUnfinishedLine();
    // A poll may hand over a rebuilt output: only the end of the last line read is compared.
    if (text.size() < m_readEnd || endOf(text, m_readEnd) != m_lastLineEnd)
        reset();
    // The unfinished line was looked through up to where the text ended before, unless that end
    // reads otherwise now: only what came since is searched for a line break.
    qsizetype searchFrom = m_readEnd;
    if (m_scanned > m_readEnd && text.size() >= m_scanned && endOf(text, m_scanned) == m_scannedEnd)
        searchFrom = m_scanned;
    const qsizetype found = text.sliced(searchFrom).lastIndexOf(u'\n');
    if (found >= 0) {
        const qsizetype lastBreak = searchFrom + found;
        readLines(text.sliced(m_readEnd, lastBreak + 1 - m_readEnd), m_state);
        m_readEnd = lastBreak + 1;
        m_lastLineEnd = endOf(text, m_readEnd).toString();
    }
    m_scanned = text.size();
    m_scannedEnd = endOf(text, m_scanned).toString();
    readUnfinishedLine(text.sliced(m_readEnd));
    return m_state;
}

void DeepResearchOutputReader::reset()
{
    m_readEnd = 0;
    m_lastLineEnd.clear();
    m_scanned = 0;
    m_scannedEnd.clear();
    m_state = {};
    m_unfinished.reset();
}

void DeepResearchOutputReader::readUnfinishedLine(QStringView line)
{
    // Only an object line can change the parse, and only once it is whole: a line still growing
    // (its closing brace not yet come) is not read again at every read.
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1) == u'\r' || line.at(end - 1).isSpace()))
        --end;
    const QStringView trimmed = textscan::trimmedHorizontally(line.first(end));
    if (trimmed.isEmpty() || trimmed.front() != u'{' || trimmed.back() != u'}')
        return;
    UnfinishedLine unfinished;
    unfinished.summaries = m_state.thinkingSummaries.size();
    QStringList summaries = std::move(m_state.thinkingSummaries);
    unfinished.before = m_state;
    m_state.thinkingSummaries = std::move(summaries);
    readLine(line, m_state);
    m_unfinished = std::move(unfinished);
}

void DeepResearchOutputReader::undoUnfinishedLine()
{
    if (!m_unfinished)
        return;
    QStringList summaries = std::move(m_state.thinkingSummaries);
    summaries.resize(m_unfinished->summaries);
    m_state = std::move(m_unfinished->before);
    m_state.thinkingSummaries = std::move(summaries);
    m_unfinished.reset();
}

DeepResearchFacts DeepResearchFacts::of(const WorkLogEntry &log, const ParsedDeepResearchOutput &parsed)
{
    const DeepResearchMetadata record = log.deepResearch.value_or(DeepResearchMetadata{});
    DeepResearchFacts out;
    if (record.topic)
        out.researchTopic = record.topic;
    else if (parsed.topic)
        out.researchTopic = parsed.topic;
    else if (log.content != QLatin1String("Deep Research"))
        out.researchTopic = log.content;

    if (record.thinkingSummary)
        out.thoughts.append(*record.thinkingSummary);
    out.thoughts.append(parsed.thinkingSummaries);

    const QString event = record.event.value_or(QString());
    out.isComplete = event == QLatin1String("complete") || event == QLatin1String("research_complete")
        || parsed.status == Status::complete;
    out.hasError = event == QLatin1String("error") || event == QLatin1String("timeout")
        || parsed.status == Status::error;
    out.hasOutput = log.output.has_value();
    out.elapsedSeconds = record.elapsedSeconds.value_or(parsed.elapsedSeconds);
    out.sourcesCount = record.sourcesCount.value_or(parsed.sourcesCount);
    out.sources = record.sources.value_or(parsed.sources);
    out.reportFile = record.reportFile ? record.reportFile : parsed.reportFile;
    out.errorMessage = record.errorMessage ? record.errorMessage : parsed.errorMessage;
    return out;
}

QStringList DeepResearchFacts::visibleThoughts(bool showAllThoughts) const
{
    if (showAllThoughts || thoughts.size() <= 3)
        return thoughts;
    return thoughts.sliced(thoughts.size() - 3);
}

} // namespace brevanto
