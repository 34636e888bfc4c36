// Prints "ratio html rewrite growth: X": the HTML preview's text work (relative resources
// pointed at the workspace, then the dark style) on hostile pages of 1 MB against ten times the
// same work on 100 KB of the same shape, for the worst of the hostile shapes. Linear work gives
// 1. Hostile shapes: an href whose value repeats ".css" and never closes; a page of nothing but
// images with relative sources; a page of nothing but head tags; attribute names without
// values. An ordinary page is measured alongside, for reference only.
#include "files/HtmlPreviewText.h"

#include <QElapsedTimer>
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
    double fastestSmall = 1e300;
    double fastestLarge = 1e300;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            rewrite(small);
        fastestSmall = std::min(fastestSmall, double(timer.nsecsElapsed()) / 10);
        timer.start();
        rewrite(large);
        fastestLarge = std::min(fastestLarge, double(timer.nsecsElapsed()));
    }
    return {fastestSmall, fastestLarge};
}

} // namespace

int main()
{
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
    double worst = 0;
    for (const Shape &shape : shapes) {
        const auto [small, large] = timesOf(shape.make(100000), shape.make(1000000));
        const double growth = large / (10 * small);
        std::printf("html rewrite %s: 100 KB %.2f ms, 1 MB %.2f ms, growth %.2f\n", shape.name, small / 1e6,
                    large / 1e6, growth);
        if (shape.hostile)
            worst = std::max(worst, growth);
    }
    std::printf("ratio html rewrite growth: %.2f\n", worst);
    return sink == 0 ? 1 : 0;
}
