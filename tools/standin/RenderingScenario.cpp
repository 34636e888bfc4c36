/*
 * Builds a fixed agent reply as a list of JSON events, together with the files and pictures that
 * its texts name, and serves those over HTTP. install() hands the reply to the service and adds
 * RenderingRoutes, whose agentApi() serves the workspace files and whose open() serves the search
 * pictures. The two halves are tied only by names written out in both: a path or picture name
 * changed in an event text must change in workspace() or webImage() too, or the client's download
 * gets a 404.
 */
#include "RenderingScenario.h"

#include "StandinService.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

namespace brevanto::standin {

namespace {

// Each finished step of the reply, whether tool call, text, reasoning or message, travels in this
// same envelope; only the start of the web search is an event of another type.
QJsonObject completed(QJsonObject item)
{
    return {{"type", "response.item.completed"}, {"item", item}};
}

// The call is always a successful one, with status "completed" and exit code 0, and its type is
// "shell" even for the web search. What tells the steps apart is the name, the command and the
// output.
QJsonObject toolCall(const QString &name, const QString &command, const QString &output)
{
    return completed({{"type", "tool_call"},
                      {"status", "completed"},
                      {"tool", QJsonObject{{"name", name}, {"type", "shell"}, {"command", command}, {"output", output},
                                           {"exit_code", 0}}}});
}

} // namespace

// A picture without text (the stand-in runs without a font database): a gradient with a few
// bars, so that a shown picture is told apart from a placeholder at a glance.
QByteArray RenderingScenario::picture(QSize size, QColor from, QColor to, int bars)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // One slot more than there are bars leaves room at the right edge, and with no bars the
    // divisor is still 1. At 900 by 420 with 6 bars a slot is 900 / 7 = 128 pixels, so the first
    // bar starts at 64 and is 85 wide, and the last one ends at 789.
    const int slot = size.width() / (bars + 1);
    for (int i = 0; i < bars; ++i) {
        // The factor runs through 3, 8, 7, 6, 5, 4 tenths of the height and then repeats, so
        // neighbouring bars differ and none reaches the top. At a height of 420 the first two bars
        // are 126 and 336 pixels high.
        const int height = size.height() * (3 + (i * 5) % 6) / 10;
        painter.fillRect(QRect(slot / 2 + i * slot, size.height() - height, slot * 2 / 3, height),
                         QColor(255, 255, 255, 150));
    }
    // Painting has to be finished before the image is saved; the painter would otherwise stay
    // active on it until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

// One JSON object to a line, in the order a run would report them. The last line names the report
// that workspace() holds under "reports/battery-storage-2026.md", and its "sources_count" of 5 has
// to match the list that follows it.
QString researchOutput()
{
    return QStringLiteral(
        "{\"event\":\"start\",\"topic\":\"Grid-scale battery storage in 2026\"}\n"
        "{\"event\":\"interaction_started\"}\n"
        "{\"event\":\"thinking\",\"summary\":\"**Research strategy**: compare lithium-iron-phosphate, sodium-ion and flow batteries on cost per kWh and cycle life.\"}\n"
        "{\"event\":\"thinking\",\"summary\":\"Gathering 2025 auction results from three grid operators.\"}\n"
        "{\"event\":\"content\"}\n"
        "{\"event\":\"thinking\",\"summary\":\"**Focus** on sodium-ion: prices fell faster than expected.\"}\n"
        "{\"event\":\"thinking\",\"summary\":\"Cross-checking degradation figures against field data from **two** utilities.\"}\n"
        "{\"event\":\"status\",\"elapsed_seconds\":118}\n"
        "{\"event\":\"research_complete\",\"report_file\":\"/workspace/reports/battery-storage-2026.md\","
        "\"sources_count\":5,\"sources\":[\"https://www.energy.example/auctions\",\"https://grid.example/report\","
        "\"https://www.sodium-ion.example/prices\",\"https://flow.example/cycle-life\",\"https://utility.example/field\"],"
        "\"elapsed_seconds\":125}\n");
}

QString searchOutput(const QString &imageBase)
{
    // One arg() call fills in all three places marked %1. The other percent signs, as in "20%
    // below", stay as they are because no digit follows them. The three picture names are the ones
    // webImage() knows.
    return QStringLiteral(
               "## Search Results\n"
               "Sodium-ion cells reached **$58 per kWh** at pack level in late 2025, about 20% below "
               "lithium-iron-phosphate for stationary storage.\n\n"
               "- Cycle life of 6,000 cycles at 80% depth of discharge\n"
               "- Better cold-weather performance; `-20 °C` with 90% capacity\n\n"
               "## Sources\n"
               "- [Sodium-ion prices fall again](https://www.sodium-ion.example/prices)\n"
               "- [Grid operator auction results 2025](https://grid.example/report)\n"
               "- [Flow batteries: the long game](https://flow.example/cycle-life){flow.example}\n\n"
               "## Images\n"
               "- ![Cell prices](%1/images/prices.png)\n"
               "- ![Storage site](%1/images/site.png)\n"
               "- ![Third](%1/images/third.png)\n")
        .arg(imageBase);
}

} // namespace

QList<QJsonObject> RenderingScenario::searchSteps(const QString &imageBase)
{
    // The start event gives the tool as a plain name with its input beside it, while the finished
    // call gives an object that holds name, command and output.
    return {
        QJsonObject{{"type", "tool.started"}, {"tool", "WebSearch"},
                    {"input", QJsonObject{{"query", "sodium-ion battery prices 2025"}}}},
        toolCall(QStringLiteral("WebSearch"), QStringLiteral("Searching web: sodium-ion battery prices 2025"),
                 searchOutput(imageBase)),
    };
}

QJsonObject RenderingScenario::researchStep()
{
    return toolCall(QStringLiteral("Bash"),
                    QStringLiteral("python /workspace/.claude/skills/deep-research/deep-research.py "
                                   "\"Grid-scale battery storage in 2026\""),
                    researchOutput());
}

// `path` is relative to the workspace, since both the command and the output put "/workspace/"
// before it. For the picture to be downloadable, workspace() must hold the same path as a key.
QJsonObject RenderingScenario::imageStep(const QString &description, const QString &path)
{
    // Both values go into a single arg() call, so a "%2" inside the description would stay as text
    // and not be replaced by the path.
    return toolCall(QStringLiteral("Bash"),
                    QStringLiteral("python /workspace/.claude/skills/image-generation/generate-image.py \"%1\" "
                                   "--output /workspace/%2")
                        .arg(description, path),
                    QStringLiteral("\u2713 Image saved to: /workspace/") + path);
}

// The steps come in the order a run would take: reasoning, search, research, image, the written
// file, then the answer. The answer is sent twice with the same words, first as a text piece and
// then as the assistant's whole message.
QList<QJsonObject> RenderingScenario::reply(const QString &imageBase)
{
    auto text = [](const QString &piece) { return completed({{"type", "text"}, {"content", piece}}); };
    const QString answer = QStringLiteral(
        "I compared the three chemistries and wrote the report to `reports/battery-storage-2026.md`, "
        "with a chart of the prices.");
    QList<QJsonObject> events{
        completed({{"type", "reasoning"}, {"content", "Searching the web first, then a deeper research pass."}})};
    events << searchSteps(imageBase);
    events << researchStep() << imageStep(QStringLiteral("a battery storage site at sunrise"),
                                          QStringLiteral("art/storage-site.png"));
    events << completed({{"type", "file_change"}, {"content", "reports/battery-storage-2026.md"}}) << text(answer)
           << completed({{"type", "message"}, {"role", "assistant"}, {"content", answer}});
    return events;
}

QHash<QString, QByteArray> RenderingScenario::workspace()
{
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("art/storage-site.png"),
                 picture(QSize(768, 512), QColor(255, 140, 60), QColor(60, 40, 120), 0));
    files.insert(QStringLiteral("reports/charts/prices.png"),
                 picture(QSize(900, 420), QColor(20, 90, 160), QColor(30, 180, 140), 6));
    // The report has CRLF line ends and links its chart relative to its own folder, so
    // "charts/prices.png" means the key "reports/charts/prices.png" above. The last two pictures
    // are meant not to load: one has no entry in this map, and the other's path climbs out of the
    // workspace.
    files.insert(QStringLiteral("reports/battery-storage-2026.md"),
                 QByteArrayLiteral("# Grid-scale battery storage in 2026\r\n"
                                   "\r\n"
                                   "Prices for stationary storage kept falling. This report compares **three** chemistries "
                                   "and links to the [auction data](https://grid.example/report).\r\n"
                                   "\r\n"
                                   "## Prices\r\n"
                                   "\r\n"
                                   "![Pack prices per kWh](charts/prices.png)\r\n"
                                   "\r\n"
                                   "1. Sodium-ion: $58 per kWh\r\n"
                                   "2. LFP: $72 per kWh\r\n"
                                   "3. Vanadium flow: $190 per kWh\r\n"
                                   "\r\n"
                                   "## Method\r\n"
                                   "\r\n"
                                   "- Prices are pack level, without inverters\r\n"
                                   "- Cycle life at `80%` depth of discharge\r\n"
                                   "\r\n"
                                   "```python\r\n"
                                   "cost_per_cycle = pack_price / (cycles * depth_of_discharge)\r\n"
                                   "```\r\n"
                                   "\r\n"
                                   "---\r\n"
                                   "\r\n"
                                   "### Missing figure\r\n"
                                   "\r\n"
                                   "![](charts/not-there.png)\r\n"
                                   "![Outside the workspace](../../etc/secret.png)\r\n"));
    files.insert(QStringLiteral("uploads/cat.png"),
                 picture(QSize(300, 300), QColor(120, 120, 120), QColor(40, 40, 40), 0));
    return files;
}

// Paints the picture anew at each call. An unknown name gives empty bytes, which open() turns into
// a not-found reply.
QByteArray RenderingScenario::webImage(const QString &name)
{
    if (name == QLatin1String("prices.png"))
        return picture(QSize(640, 360), QColor(200, 60, 80), QColor(40, 60, 160), 5);
    if (name == QLatin1String("site.png"))
        return picture(QSize(640, 360), QColor(40, 140, 80), QColor(20, 40, 60), 3);
    if (name == QLatin1String("third.png"))
        return picture(QSize(640, 360), QColor(90, 90, 90), QColor(20, 20, 20), 2);
    return {};
}

void RenderingScenario::install(StandinService &service, const QString &address)
{
    // The address becomes the base of the picture links, so they lead back to open(). It must have
    // no slash at its end, because searchOutput() puts "/images/" right after it.
    service.setScriptedReply(reply(address));
    service.addRoutesFirst(std::make_unique<RenderingRoutes>());
}

Reply RenderingRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    // At least five segments, so that one or more are left for the file's path. The second one,
    // the environment's id, is not compared with anything: every environment has the same files.
    if (s.size() < 5 || s.value(0) != QLatin1String("environments") || s.value(2) != QLatin1String("files")
        || s.value(3) != QLatin1String("download") || !request.is(QHttpServerRequest::Method::Get))
        return std::nullopt;
    // Built at the first download and kept from then on, so the pictures are painted once and not
    // for each request.
    static const QHash<QString, QByteArray> files = RenderingScenario::workspace();
    // The stand-in hands the path over decoded, segment by segment.
    const auto found = files.constFind(s.mid(4).join(QLatin1Char('/')));
    // A download of an unknown path is answered here with a 404 and not passed on by returning no
    // value. The report's missing figure, "reports/charts/not-there.png", ends this way.
    if (found == files.cend())
        return StandinAnswer::error(404, QStringLiteral("File not found"));
    StandinAnswer answer;
    answer.body = *found;
    // The same type for pictures and for the report, so the client has to tell them apart by name
    // or content.
    answer.contentType = "application/octet-stream";
    return answer;
}

Reply RenderingRoutes::open(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    // Exactly one name after "images"; a deeper path yields no value, while a single unknown name
    // gets the not-found reply below.
    if (s.size() != 2 || s.value(0) != QLatin1String("images"))
        return std::nullopt;
    const QByteArray bytes = RenderingScenario::webImage(s.value(1));
    if (bytes.isEmpty())
        return StandinAnswer::notFound();
    StandinAnswer answer;
    answer.body = bytes;
    answer.contentType = "image/png";
    return answer;
}

} // namespace brevanto::standin
