// Prints "ratio html rewrite growth: X": the HTML preview's text work (relative resources
// pointed at the workspace, then the dark style) on hostile pages of 1 MB against ten times the
// same work on 100 KB of the same shape, for the worst of the hostile shapes. Linear work gives
// 1. Hostile shapes: an href whose value repeats ".css" and never closes; a page of nothing but
// images with relative sources; a page of nothing but head tags; pages of addresses full of dot
// segments, and single addresses of hundreds of thousands of them; attribute names without
// values. An ordinary page is measured alongside, for reference only.
// Then the pages of dot segments at 1 MB and 4 MB, each size in a fresh process: "ratio html
// rewrite fresh growth 4 MB/1 MB" (the 4 MB time over four times the 1 MB time; the goal is at
// most 1.5) and "ratio html rewrite memory a page byte" (what the rewrite of a single address
// of 4 MB holds at its peak beyond the page itself, over the page's bytes; a walk that keeps its
// segments as views into the page holds little: the goal is at most 2).
//
// Run with "--shape NAME --megabytes N" it rewrites one page of that shape once and prints
// "<nanoseconds> <peak kilobytes>" (the parent's way of starting each size afresh).
#include "BenchTiming.h"

#include "files/HtmlPreviewText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using namespace brevanto;

namespace {

QString repeatTo(const QString &head, const QString &unit, qsizetype size)
{
    QString out = head;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

qsizetype sink = 0;

void rewrite(const QString &page)
{
    static const std::optional<QString> environment = QStringLiteral("env");
    static const std::optional<QString> base = QStringLiteral("site/pages");
    const QString rewritten = htmlPreviewText::rewriteRelativeResources(page, environment, base);
    sink += htmlPreviewText::injectDarkStyle(rewritten).size();
}

// The fastest of several runs of each size, the two sizes taken in turn so that a busy moment
// of the machine falls on both alike. A run of the small page does it ten times over, so both
// runs handle the same amount of text; the small time returned is that of one page.
std::pair<double, double> timesOf(const QString &small, const QString &large)
{
    const auto smallTenTimes = [&] {
        for (int i = 0; i < 10; ++i)
            rewrite(small);
    };
    const std::vector<double> fastest = bench::bestTimesInTurns(15, {smallTenTimes, [&] { rewrite(large); }});
    return {fastest[0] / 10, fastest[1]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    struct Shape {
        const char *name;
        std::function<QString(qsizetype)> make;
        bool hostile = true;
    };
    const Shape shapes[] = {
        {"unclosed css href", [](qsizetype n) { return repeatTo(QStringLiteral("<link href=\""), QStringLiteral(".css"), n); }},
        {"images", [](qsizetype n) { return repeatTo(QString(), QStringLiteral("<img src=\"img/a.png\">"), n); }},
        {"head tags", [](qsizetype n) { return repeatTo(QString(), QStringLiteral("<head>"), n); }},
        {"dot-segment addresses",
         [](qsizetype n) { return repeatTo(QString(), QStringLiteral("<img src=\"../a/./b/../../c/./d.png\">"), n); }},
        {"one address of dot segments",
         [](qsizetype n) { return repeatTo(QStringLiteral("<img src=\""), QStringLiteral("a/../"), n) + QStringLiteral("x.png\">"); }},
        {"one address of climbs",
         [](qsizetype n) { return repeatTo(QStringLiteral("<img src=\""), QStringLiteral("../"), n) + QStringLiteral("x.png\">"); }},
        {"src without quotes", [](qsizetype n) { return repeatTo(QString(), QStringLiteral("src=src src = "), n); }},
        {"ordinary page",
         [](qsizetype n) {
             return repeatTo(QStringLiteral("<html><head><link href=\"css/site.css?v=1\" rel=\"stylesheet\"></head><body>"),
                             QStringLiteral("<p>Some text with <a href=\"page.html\">a link</a> and "
                                            "<img src=\"../img/chart.png\" alt=\"chart\"></p>\n"),
                             n);
         },
         false},
    };
    const QStringList arguments = app.arguments();
    const auto shapeNamed = [&](const QString &name) -> const Shape * {
        for (const Shape &shape : shapes)
            if (name == QLatin1String(shape.name))
                return &shape;
        return nullptr;
    };
    // "--shape NAME --megabytes N": one rewrite of that page, once, in this fresh process; prints
    // "<nanoseconds> <peak kilobytes>".
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--shape")); at >= 0) {
        const Shape *shape = shapeNamed(arguments.value(at + 1));
        const double megabytes = arguments.value(arguments.indexOf(QStringLiteral("--megabytes")) + 1).toDouble();
        if (!shape)
            return 1;
        const QString page = shape->make(qsizetype(megabytes * 1024 * 1024));
        QElapsedTimer timer;
        timer.start();
        rewrite(page);
        const double nanoseconds = double(timer.nsecsElapsed());
        std::printf("%.0f %lld\n", nanoseconds, bench::peakKilobytes());
        return 0;
    }

    double worst = 0;
    for (const Shape &shape : shapes) {
        const auto [small, large] = timesOf(shape.make(100000), shape.make(1000000));
        const double growth = large / (10 * small);
        std::printf("html rewrite %s: 100 KB %.2f ms, 1 MB %.2f ms, growth %.2f\n", shape.name, small / 1e6,
                    large / 1e6, growth);
        if (shape.hostile)
            worst = std::max(worst, growth);
    }
    bench::printRatio("html rewrite growth", worst);

    // The pages of dot segments at 1 MB and at 4 MB of text, each in a process of its own started
    // afresh (three times, the sizes in turn; the best time and the largest peak count): the growth
    // of the time, and for a page of one address (whose rewrite is short) the memory the rewrite
    // takes beyond the process with an empty page and the page's own two bytes a character, over
    // the page's bytes.
    const auto run = [&](const char *shape, double megabytes) -> std::pair<double, double> {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--shape"), QLatin1String(shape), QStringLiteral("--megabytes"),
                     QString::number(megabytes)});
        child.waitForFinished(600000);
        const QStringList numbers = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
        if (numbers.size() < 2)
            return {1e300, 1e300};
        return {numbers.at(0).toDouble(), numbers.at(1).toDouble() * 1024};
    };
    const double empty = bench::bestInTurns(3, {[&] { return run("one address of climbs", 0).second; }})[0];
    double worstFresh = 0;
    double worstMemory = 0;
    for (const char *shape : {"dot-segment addresses", "one address of dot segments", "one address of climbs"}) {
        const bool oneAddress = QLatin1String(shape).startsWith(QLatin1String("one address"));
        // The times are the best round's, the peak the highest.
        double peak = 0;
        const auto largeWithPeak = [&] {
            const auto [time, bytes] = run(shape, 4);
            peak = std::max(peak, bytes);
            return time;
        };
        const std::vector<double> times = bench::bestInTurns(3, {[&] { return run(shape, 1).first; }, largeWithPeak});
        const double small = times[0];
        const double large = times[1];
        const double growth = large / (4 * small);
        std::printf("html rewrite %s, fresh processes: 1 MB %.2f ms, 4 MB %.2f ms, growth %.2f; 4 MB peak %.0f MB",
                    shape, small / 1e6, large / 1e6, growth, peak / 1048576);
        worstFresh = std::max(worstFresh, growth);
        if (oneAddress) {
            const double pageBytes = 2.0 * 4 * 1024 * 1024;
            const double memory = std::max(0.0, peak - empty - pageBytes) / pageBytes;
            std::printf(", %.2f bytes beyond the page a byte of it", memory);
            worstMemory = std::max(worstMemory, memory);
        }
        std::printf("\n");
    }
    bench::printRatio("html rewrite fresh growth 4 MB/1 MB", worstFresh);
    bench::printRatio("html rewrite memory a page byte", worstMemory);
    return sink == 0 ? 1 : 0;
}
