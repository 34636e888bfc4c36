#include "DeepResearchOutput.h"

#include "TextScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace brevanto {

namespace {

using Status = ParsedDeepResearchOutput::DeepResearchStatus;

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d)
        return std::nullopt;
    return value.toInteger(qint64(d));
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

const ParsedDeepResearchOutput &DeepResearchOutputReader::read(const std::optional<QString> &output)
{
    if (!output) {
        m_read.clear();
        m_readParse = {};
        m_result = {};
        return m_result;
    }
    const QStringView text = *output;
    if (!text.startsWith(m_read)) {
        m_read.clear();
        m_readParse = {};
    }
    // Lines that are complete now are read once and kept; the unfinished last line is read
    // afresh on every call, since its end may still change.
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    if (lastBreak >= m_read.size()) {
        readLines(text.sliced(m_read.size(), lastBreak + 1 - m_read.size()), m_readParse);
        m_read = text.first(lastBreak + 1).toString();
    }
    m_result = m_readParse;
    readLine(text.sliced(m_read.size()), m_result);
    return m_result;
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
