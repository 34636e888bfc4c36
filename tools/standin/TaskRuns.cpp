#include "TaskRuns.h"

#include "FileRoutes.h"
#include "RenderingScenario.h"
#include "ThreadRoutes.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QRegularExpression>

namespace brevanto::standin {

namespace {

QJsonObject itemCompleted(QJsonObject item)
{
    return {{"type", "response.item.completed"}, {"item", item}};
}

QJsonObject reasoning(const QString &text)
{
    return itemCompleted({{"type", "reasoning"}, {"content", text}});
}

QJsonObject command(const QString &line, const QString &output)
{
    return itemCompleted({{"type", "tool_call"},
                      {"status", "completed"},
                      {"tool", QJsonObject{{"name", "Bash"}, {"type", "shell"}, {"command", line}, {"output", output},
                                           {"exit_code", 0}}}});
}

// A tool's whole output, a step of its own below the call.
QJsonObject toolResult(const QString &output)
{
    return itemCompleted({{"type", "tool_result"}, {"content", output}});
}

// The change the run made to the workspace; the stand-in's log keeps the paths, which is where
// a reopened thread finds its created files.
QJsonObject fileChange(const QStringList &paths)
{
    QJsonArray list;
    for (const QString &path : paths)
        list.append(QStringLiteral("/workspace/") + path);
    return itemCompleted({{"type", "file_change"},
                      {"content", QStringLiteral("Created ") + paths.join(QStringLiteral(", "))},
                      {"paths", list}});
}

// The answer in three pieces, then whole, as the service streams it.
QList<QJsonObject> answer(const QString &text)
{
    QList<QJsonObject> out;
    const qsizetype third = text.size() / 3;
    for (const QString &piece : {text.first(third), text.sliced(third, third), text.sliced(2 * third)})
        out << itemCompleted({{"type", "text"}, {"content", piece}});
    out << itemCompleted({{"type", "message"}, {"role", "assistant"}, {"content", text}});
    return out;
}

bool mentions(const QString &task, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption)
        .match(task)
        .hasMatch();
}

QByteArray reportPage()
{
    return QByteArrayLiteral(
        "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Quarterly report</title>\n"
        "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
        "<header><h1>Quarterly report</h1><p class=\"lead\">Revenue grew for the third quarter in a row.</p></header>\n"
        "<img src=\"images/hero.png\" alt=\"Revenue by quarter\">\n"
        "<table>\n<tr><th>Quarter</th><th>Revenue</th></tr>\n<tr><td>Q1</td><td>1.2 M</td></tr>\n"
        "<tr><td>Q2</td><td>1.5 M</td></tr>\n<tr><td>Q3</td><td>1.9 M</td></tr>\n</table>\n"
        "</body>\n</html>\n");
}

QByteArray reportStyle()
{
    return QByteArrayLiteral(
        "body { font-family: sans-serif; margin: 2em auto; max-width: 48em; color: #1d2733; background: #f4f1ea; }\n"
        "header { border-left: 6px solid #d9822b; padding-left: 1em; }\n"
        "h1 { color: #b3541e; }\n"
        ".lead { font-size: 1.2em; }\n"
        "img { width: 100%; border-radius: 8px; margin: 1em 0; }\n"
        "table { border-collapse: collapse; }\n"
        "td, th { border: 1px solid #c8bfae; padding: 0.4em 1em; }\n");
}

QByteArray reportSummary()
{
    return QByteArrayLiteral(
        "# Quarterly summary\n\n"
        "Revenue grew for the **third** quarter in a row; the full numbers are in the PDF and on the web page.\n\n"
        "![Revenue by quarter](charts/revenue.png)\n\n"
        "## Highlights\n\n"
        "- Q3 revenue: 1.9 M\n"
        "- New customers: 140\n\n"
        "The cover picture sits one folder up:\n\n"
        "![Cover](../art/cover.png)\n");
}

// A photo of about 17 MB whose pixels vary as a camera's noise does, made once.
QByteArray noisyPhoto()
{
    static const QByteArray photo = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(4100);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = random.generate() | 0xff000000u;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return bytes;
    }();
    return photo;
}

// A long reply as a model streams it: 64 characters an event (or `piece`), 10 ms apart, then the
// message.
void streamInPieces(ScriptedRun &run, const QString &reply, qsizetype piece = 64)
{
    for (qsizetype at = 0; at < reply.size(); at += piece)
        run.events << itemCompleted({{"type", "text"}, {"content", reply.mid(at, piece)}});
    run.events << itemCompleted({{"type", "message"}, {"role", "assistant"}, {"content", reply}});
    run.pauseMs = 10;
}

} // namespace

QString TaskRuns::kindFor(const QString &task)
{
    // "research" before "search", which it contains.
    if (mentions(task, "\\bresearch(es|ed|ing)?\\b"))
        return QStringLiteral("research");
    if (mentions(task, "\\b(web ?search|search(es|ed|ing)?|look up)\\b"))
        return QStringLiteral("search");
    // "many photos" before the photo of an image generation.
    if (mentions(task, "\\bmany photos\\b"))
        return QStringLiteral("photos");
    if (mentions(task, "\\b(image|picture|photo|drawing|logo)s?\\b"))
        return QStringLiteral("image");
    if (mentions(task, "\\b(report|document|pdf)s?\\b"))
        return QStringLiteral("report");
    if (mentions(task, "\\b(command|shell|terminal)s?\\b"))
        return QStringLiteral("command");
    if (mentions(task, "\\blong error\\b"))
        return QStringLiteral("longError");
    if (mentions(task, "\\blong character\\b"))
        return QStringLiteral("longCharacter");
    if (mentions(task, "\\blong code\\b"))
        return QStringLiteral("code");
    if (mentions(task, "\\blong line\\b"))
        return QStringLiteral("line");
    if (mentions(task, "\\blong reply\\b"))
        return QStringLiteral("reply");
    if (mentions(task, "\\b(mixed scripts?|chinese|japanese)\\b"))
        return QStringLiteral("mixed");
    if (mentions(task, "\\bmany steps\\b"))
        return QStringLiteral("many");
    if (mentions(task, "\\blogs?\\b"))
        return QStringLiteral("log");
    if (mentions(task, "\\b(hebrew|arabic|right-to-left)\\b"))
        return QStringLiteral("rtl");
    if (mentions(task, "\\b(fail(s|ed|ing)?|errors?)\\b"))
        return QStringLiteral("fail");
    if (mentions(task, "\\bpieces?\\b"))
        return QStringLiteral("pieces");
    if (mentions(task, "\\bsteps? only\\b"))
        return QStringLiteral("steps");
    if (mentions(task, "\\bslow(ly)?\\b"))
        return QStringLiteral("slow");
    if (mentions(task, "\\bthinks? long\\b"))
        return QStringLiteral("think");
    return QStringLiteral("short");
}

bool TaskRuns::refusesStop(const QString &task)
{
    return mentions(task, "\\bunstoppable\\b");
}

ScriptedRun TaskRuns::make(const QString &kind, const QString &imageBase)
{
    ScriptedRun run;
    run.kind = kind;
    if (kind == QLatin1String("research")) {
        const QHash<QString, QByteArray> workspace = RenderingScenario::workspace();
        const QStringList paths{QStringLiteral("reports/battery-storage-2026.md"),
                                QStringLiteral("reports/charts/prices.png")};
        for (const QString &path : paths)
            run.files.insert(path, workspace.value(path));
        run.events << reasoning(QStringLiteral("A deep research pass on the question, then a written report."))
                   << RenderingScenario::researchStep() << fileChange(paths)
                   << answer(QStringLiteral("I researched grid-scale storage and wrote the report to "
                                            "`reports/battery-storage-2026.md`, with a chart of the prices."));
        return run;
    }
    if (kind == QLatin1String("search")) {
        const QString path = QStringLiteral("notes/sodium-ion-prices.md");
        run.files.insert(path, QByteArrayLiteral("# Sodium-ion prices\n\n- $58 per kWh at pack level (late 2025)\n"
                                                 "- 6,000 cycles at 80% depth of discharge\n"));
        run.events << reasoning(QStringLiteral("Searching the web for current prices."))
                   << RenderingScenario::searchSteps(imageBase) << fileChange({path})
                   << answer(QStringLiteral("Sodium-ion packs reached about $58 per kWh in late 2025. "
                                            "I noted the figures in `notes/sodium-ion-prices.md`."));
        return run;
    }
    if (kind == QLatin1String("code")) {
        QString code = QStringLiteral("I'll write the module now.\n\n```python\n");
        for (int line = 0; code.size() < 200 * 1024; ++line) {
            if (line % 12 == 0)
                code += QStringLiteral("\ndef handler_%1(event, context):\n").arg(line);
            code += QStringLiteral("    value_%1 = compute(event[\"field_%1\"], scale=%1)  # keep `value`\n").arg(line);
        }
        code += QStringLiteral("```\n\nThe module is written.");
        // A few steps before the text, so that Stop can be tried with a work log above it.
        run.events << reasoning(QStringLiteral("The handlers follow one pattern; I'll check the package first."))
                   << command(QStringLiteral("python3 -m compileall -q src"), QString())
                   << command(QStringLiteral("ls src"), QStringLiteral("handlers.py\n__init__.py\n"));
        streamInPieces(run, code);
        return run;
    }
    if (kind == QLatin1String("line")) {
        // A generated file written on one line: the block's one line grows to the end.
        QString code = QStringLiteral("I'll write the data file now.\n\n```json\n[");
        for (int item = 0; code.size() < 200 * 1024; ++item)
            code += QStringLiteral("{\"id\":%1,\"name\":\"item_%1\",\"tags\":[\"a\",\"b\"]},").arg(item);
        code += QStringLiteral("{}]\n```\n\nThe data file is written.");
        streamInPieces(run, code);
        return run;
    }
    if (kind == QLatin1String("reply")) {
        // A handbook of about 2 MB as one reply: sections with headings, paragraphs with bold
        // words, code spans and links, lists, code and rules. Streamed in pieces of 4 KB, so that
        // it arrives in seconds; its thread opened again shows it stored.
        QString reply = QStringLiteral("# Operations handbook\n\n");
        for (int section = 1; reply.size() < 2 * 1000 * 1000; ++section) {
            reply += QStringLiteral("## %1. Service %1 and its rollout\n\n"
                                    "The service **%1** moved to the new cluster last week. Its owners checked the "
                                    "dashboards, the `deploy` job and [the runbook](https://example.com/runbook/%1) "
                                    "before they switched the traffic over.\n\n"
                                    "- drain the old nodes with `kubectl drain`\n"
                                    "- watch the **latency** panel for ten minutes\n"
                                    "1. tag the release\n"
                                    "2. roll it out to one zone, then to the rest\n\n"
                                    "```bash\nkubectl rollout status deploy/service-%1\n"
                                    "curl -fsS https://service-%1.internal/health\n```\n\n")
                         .arg(section);
            if (section % 5 == 0)
                reply += QStringLiteral("---\n\n");
        }
        reply += QStringLiteral("That is the whole handbook.");
        run.events << reasoning(QStringLiteral("Writing the handbook out in full."));
        streamInPieces(run, reply, 4096);
        return run;
    }
    if (kind == QLatin1String("log")) {
        // A build's long log and its many small outputs: a created-files strip longer than the
        // window, and a text file of 100,000 lines to open, which the command's result shows too
        // (a step's text of 100,000 lines to open in the work log). With the big files, a log of
        // 1,600,000 lines (about 100 MB): a command whose output is 100 MB.
        const int lines = qEnvironmentVariableIsEmpty("BREVANTO_STANDIN_BIG_FILES") ? 100000 : 1600000;
        QByteArray log;
        for (int line = 1; line <= lines; ++line)
            log += QStringLiteral("%1 [build] step %1: compiled unit_%1.cpp in %2 ms\n").arg(line).arg(line * 37 % 900 + 20).toUtf8();
        QStringList paths{QStringLiteral("logs/build.log")};
        run.files.insert(paths.first(), log);
        for (int part = 1; part <= 12; ++part) {
            const QString path = QStringLiteral("output/part-%1.txt").arg(part, 2, 10, QLatin1Char('0'));
            run.files.insert(path, QStringLiteral("Part %1 of the build's output.\n").arg(part).toUtf8());
            paths << path;
        }
        run.events << reasoning(QStringLiteral("Running the build and keeping its log."))
                   << command(QStringLiteral("make all 2>&1 | tee logs/build.log"),
                              QStringLiteral("... %1 lines ...\nbuild finished\n").arg(lines))
                   << toolResult(QString::fromUtf8(log))
                   << fileChange(paths)
                   << answer(QStringLiteral("The build finished. Its log is `logs/build.log` (%1 lines) and "
                                            "its twelve outputs are in `output/`.")
                                 .arg(QLocale(QLocale::English).toString(lines)));
        return run;
    }
    if (kind == QLatin1String("rtl")) {
        // Right-to-left prose with left-to-right terms and asides in parentheses inside, one
        // paragraph longer than a layout's piece, streamed as a model streams it; every third
        // sentence opens an aside that the next one closes.
        const QString sentence = QStringLiteral(
            "המערכת שומרת את "
            "הקובץ config.json (גרסה 2.1) בתיקייה "
            "/workspace/output ומריצה את "
            "npm run build לפני כל פריסה, "
            "والنتيجة في ملف "
            "report.pdf جاهزة. ");
        QString reply = QStringLiteral("## סיכום\n\n");
        for (int i = 0; reply.size() < 1600; ++i) {
            reply += sentence;
            if (i % 3 == 0)
                reply += QStringLiteral("(ראו את הלוג logs/build.log, ");
            else if (i % 3 == 1)
                reply += QStringLiteral("שורה 12) ");
        }
        // A left-to-right paragraph with a ligature, an emoji and tabs on a later wrapped line.
        reply += QStringLiteral("\n\nThe office build \U0001F600 ") +
                 QStringLiteral("staged, verified and signed every file; ").repeated(5) +
                 QStringLiteral("totals:\t12 files\t3 MB\tdone");
        reply += QStringLiteral("\n\nסוף הדוח (end of report).");
        streamInPieces(run, reply);
        return run;
    }
    if (kind == QLatin1String("photos")) {
        // Sixty photos of about 17 MB each, as a camera's noise makes them: a created-files strip
        // of pictures far larger than their thumbnails.
        QStringList paths;
        for (int i = 1; i <= 60; ++i) {
            paths << QStringLiteral("photos/IMG_%1.jpg").arg(4100 + i);
            run.files.insert(paths.last(), noisyPhoto());
        }
        run.events << reasoning(QStringLiteral("Copying the shoot's photos into the workspace."))
                   << command(QStringLiteral("cp /mnt/camera/DCIM/*.jpg /workspace/photos/"),
                              QStringLiteral("60 files copied\n"))
                   << fileChange(paths)
                   << answer(QStringLiteral("The sixty photos of the shoot are in `photos/`."));
        return run;
    }
    if (kind == QLatin1String("image")) {
        const QString path = QStringLiteral("art/storage-site.png");
        run.files.insert(path, RenderingScenario::workspace().value(path));
        run.events << reasoning(QStringLiteral("Generating the picture."))
                   << RenderingScenario::imageStep(QStringLiteral("a battery storage site at sunrise"), path)
                   << answer(QStringLiteral("Here is the picture, saved as `art/storage-site.png`."));
        return run;
    }
    if (kind == QLatin1String("report")) {
        run.files.insert(QStringLiteral("reports/quarterly-report.pdf"),
                         FileRoutes::pdfOf({QStringLiteral("Quarterly report"), QStringLiteral("Revenue by quarter"),
                                            QStringLiteral("Outlook")}));
        run.files.insert(QStringLiteral("web/index.html"), reportPage());
        run.files.insert(QStringLiteral("web/style.css"), reportStyle());
        run.files.insert(QStringLiteral("web/images/hero.png"),
                         RenderingScenario::picture(QSize(960, 360), QColor(217, 130, 43), QColor(90, 40, 20), 3));
        run.files.insert(QStringLiteral("reports/summary.md"), reportSummary());
        run.files.insert(QStringLiteral("reports/charts/revenue.png"),
                         RenderingScenario::picture(QSize(800, 400), QColor(30, 110, 170), QColor(20, 40, 80), 3));
        run.files.insert(QStringLiteral("art/cover.png"),
                         RenderingScenario::picture(QSize(640, 640), QColor(160, 60, 140), QColor(30, 20, 60), 0));
        run.events << reasoning(QStringLiteral("Writing the report three ways: a PDF, a web page and a summary."))
                   << command(QStringLiteral("python make_report.py --out /workspace"),
                              QStringLiteral("wrote reports/quarterly-report.pdf\nwrote web/index.html\n"
                                             "wrote reports/summary.md\n"))
                   << RenderingScenario::imageStep(QStringLiteral("a cover for the quarterly report"),
                                                   QStringLiteral("art/cover.png"))
                   << fileChange({QStringLiteral("reports/quarterly-report.pdf"), QStringLiteral("web/index.html"),
                                  QStringLiteral("reports/summary.md")})
                   << answer(QStringLiteral("The report is ready: `reports/quarterly-report.pdf`, a web page at "
                                            "`web/index.html` and a summary in `reports/summary.md`, with a "
                                            "cover picture."));
        return run;
    }
    if (kind == QLatin1String("command")) {
        const QString path = QStringLiteral("output/system-check.txt");
        const QString output = QStringLiteral("Filesystem      Size  Used Avail Use% Mounted on\n"
                                              "/dev/vda1        20G  3.1G   16G  17% /workspace\n"
                                              "Python 3.12.3\n");
        run.files.insert(path, output.toUtf8());
        run.events << reasoning(QStringLiteral("Running the command in the workspace."))
                   << command(QStringLiteral("df -h /workspace && python3 --version | tee output/system-check.txt"),
                              output)
                   << fileChange({path})
                   << answer(QStringLiteral("The workspace has 16 GB free and Python 3.12.3; the output is in "
                                            "`output/system-check.txt`."));
        return run;
    }
    if (kind == QLatin1String("fail")) {
        // The service gives up part-way and says why in the stream.
        run.events << reasoning(QStringLiteral("Checking the workspace before the answer."))
                   << command(QStringLiteral("ls /workspace"), QStringLiteral("README.md\nnotes.txt\n"))
                   << itemCompleted({{"type", "text"}, {"content", "I started on the answer: the notes list three "}})
                   << QJsonObject{{"type", "error"}, {"message", "The agent's machine stopped answering."}};
        run.pauseMs = 300;
        run.endStatus = QStringLiteral("failed");
        return run;
    }
    if (kind == QLatin1String("longError")) {
        // The service gives up with a whole traceback as its message: about 30 KB over hundreds
        // of lines.
        QString traceback = QStringLiteral("Traceback (most recent call last):\n");
        for (int frame = 0; traceback.size() < 30000; ++frame) {
            traceback += QStringLiteral("  File \"/workspace/app/pipeline/stage_%1.py\", line %2, in run_stage\n"
                                        "    result = self.next_stage.execute(context, retries=%3)\n")
                             .arg(frame % 23)
                             .arg(100 + frame * 7)
                             .arg(frame % 5);
        }
        traceback += QStringLiteral("RecursionError: maximum recursion depth exceeded while calling a Python object");
        run.events << reasoning(QStringLiteral("Running the pipeline's stages in order."))
                   << QJsonObject{{"type", "error"}, {"message", traceback}};
        run.pauseMs = 300;
        run.endStatus = QStringLiteral("failed");
        return run;
    }
    if (kind == QLatin1String("longCharacter")) {
        // The service gives up with a message of one character a megabyte long: a letter under
        // a million stacked marks.
        run.events << reasoning(QStringLiteral("Running the pipeline's stages in order."))
                   << QJsonObject{{"type", "error"}, {"message", u'x' + QString(1024 * 1024 - 1, QChar(0x0301))}};
        run.pauseMs = 300;
        run.endStatus = QStringLiteral("failed");
        return run;
    }
    if (kind == QLatin1String("mixed")) {
        // A long run whose thoughts change script from step to step (Chinese, Arabic, emoji and
        // English, some over several lines), and a markdown file of Chinese and Japanese sections
        // between rules: about 33 KB, long paragraphs that wrap many times.
        const QString chinese = QStringLiteral("储能系统的价格在过去一年持续下降，钠离子电池的成本已经接近磷酸铁锂电池。");
        const QString japanese = QStringLiteral("蓄電池の価格は昨年も下がり続け、ナトリウムイオン電池のコストはリン酸鉄リチウム電池に近づいています。");
        const QString arabic = QStringLiteral("انخفضت أسعار البطاريات مرة أخرى، والاختبار التالي يتحقق من ترتيب السجلات. ");
        const QString emoji = QStringLiteral("🔋 ✅ 👍🏽 👨‍👩‍👧 🇯🇵🇨🇳 🚀 ");
        for (int step = 0; step < 150; ++step) {
            const int lines = 1 + step % 5;
            QString thought;
            switch (step % 4) {
            case 0: thought = QStringLiteral("第%1步：").arg(step) + chinese.repeated(lines); break;
            case 1: thought = QStringLiteral("الخطوة %1: ").arg(step) + arabic.repeated(lines); break;
            case 2: thought = emoji.repeated(lines * 3) + QStringLiteral("step %1").arg(step); break;
            default: thought = QStringLiteral("Step %1: ").arg(step) + japanese.repeated(lines); break;
            }
            run.events << reasoning(thought)
                       << command(QStringLiteral("pytest tests/test_module_%1.py -q").arg(step % 17),
                                  QStringLiteral("%1 passed in 0.%2s\n").arg(20 + step % 9).arg(step % 90 + 10));
        }
        QString notes = QStringLiteral("# 储能报告 / 蓄電池レポート\n\n");
        for (int section = 1; notes.size() < 11000; ++section) {
            notes += QStringLiteral("## 第%1节 / 第%1章\n\n").arg(section) + chinese.repeated(14 + section % 5)
                + QStringLiteral("\n\n") + japanese.repeated(9 + section % 4) + QStringLiteral("\n\n---\n\n");
        }
        const QString path = QStringLiteral("notes/storage-cjk.md");
        run.files.insert(path, notes.toUtf8());
        run.events << fileChange({path})
                   << answer(QStringLiteral("所有测试都通过了。The notes are in `notes/storage-cjk.md`."));
        run.pauseMs = 2;
        return run;
    }
    if (kind == QLatin1String("many")) {
        // A long run: 500 steps of thoughts, commands and their results, some thoughts over
        // several lines, then a short answer.
        for (int step = 0; step < 125; ++step) {
            QString thought = QStringLiteral("Step %1: the tests of module %2 fail on one assertion.").arg(step).arg(step % 17);
            for (int more = 0; more < step % 6; ++more)
                thought += QStringLiteral(" The fixture builds its records in another order, so the comparison "
                                          "sees them shifted by one.");
            run.events << reasoning(thought)
                       << command(QStringLiteral("pytest tests/test_module_%1.py -q").arg(step % 17),
                                  QStringLiteral("%1 passed, 1 failed in 0.%2s\n").arg(20 + step % 9).arg(step % 90 + 10))
                       << toolResult(QStringLiteral("FAILED tests/test_module_%1.py::test_order - assert 3 == 4\n").arg(step % 17))
                       << fileChange({QStringLiteral("src/module_%1.py").arg(step % 17)});
        }
        run.events << answer(QStringLiteral("All 17 modules pass their tests now."));
        run.pauseMs = 2;
        return run;
    }
    if (kind == QLatin1String("pieces") || kind == QLatin1String("steps")) {
        // A run that ends as runs end, without the whole message: its answer only in pieces, or
        // no text at all.
        run.events << reasoning(QStringLiteral("Reading the notes first."))
                   << command(QStringLiteral("wc -l /workspace/notes.txt"), QStringLiteral("3 /workspace/notes.txt\n"));
        if (kind == QLatin1String("pieces")) {
            for (const char *piece : {"The notes hold three lines: ", "a plan, a date ", "and a name."})
                run.events << itemCompleted({{"type", "text"}, {"content", piece}});
        }
        run.events << QJsonObject{{"type", "stream.completed"},
                                  {"run", QJsonObject{{"id", QStringLiteral("run_") + kind}, {"status", "completed"}}}};
        run.pauseMs = 300;
        return run;
    }
    if (kind == QLatin1String("slow")) {
        // A run of two minutes, a step every four seconds: long enough to open its thread in
        // another window, which follows it by reading the thread again, and to stop it there.
        for (int step = 1; step <= 30; ++step)
            run.events << (step % 2 ? reasoning(QStringLiteral("Step %1 of 30: thinking it through.").arg(step))
                                    : command(QStringLiteral("sleep 4 # step %1").arg(step), QString()));
        run.events << answer(QStringLiteral("Done, slowly."));
        run.pauseMs = 4000;
        return run;
    }
    if (kind == QLatin1String("think")) {
        // The "Thinking..." stretch of a real run, the longest silent one, drawn out to a minute:
        // time to cut the connection (or stop the stand-in) before anything of the reply came.
        run.events = ThreadRoutes::defaultReply();
        run.thinkingMs = 60'000;
        return run;
    }
    run.kind = QStringLiteral("short");
    run.events = ThreadRoutes::defaultReply();
    return run;
}

} // namespace brevanto::standin
