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

using namespace brevanto;

namespace {

template <class F>
double best(int runs, F &&work)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, double(timer.nsecsElapsed()));
    }
    return fastest;
}

QString repeatTo(const QString &head, const QString &unit, qsizetype size)
{
    QString out = head;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

qsizetype sink = 0;

double timeOf(const QString &page)
{
    const std::optional<QString> environment = QStringLiteral("env");
    const std::optional<QString> base = QStringLiteral("site/pages");
    return best(9, [&] {
        const QString rewritten = htmlPreviewText::rewriteRelativeResources(page, environment, base);
        sink += htmlPreviewText::injectDarkStyle(rewritten).size();
    });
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
        const double small = timeOf(shape.make(100000));
        const double large = timeOf(shape.make(1000000));
        const double growth = large / (10 * small);
        std::printf("html rewrite %s: 100 KB %.2f ms, 1 MB %.2f ms, growth %.2f\n", shape.name, small / 1e6,
                    large / 1e6, growth);
        if (shape.hostile)
            worst = std::max(worst, growth);
    }
    std::printf("ratio html rewrite growth: %.2f\n", worst);
    return sink == 0 ? 1 : 0;
}
