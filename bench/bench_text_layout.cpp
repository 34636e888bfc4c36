// Cost of the layout that keeps every character whole (UncutTextLayout) against a plain
// QTextLayout of the same text, at 1 MB and 4 MB: the text set and broken into lines at a fixed
// width, on both sides. Two shapes: one paragraph of words, and short lines (line separators).
// Prints, per shape and size, both times and their ratio, and "ratio uncut layout growth: X": the
// largest growth of that ratio from 1 MB to 4 MB (linear work on both sides gives 1). The text
// alone (setText) is timed too: it sets the text and where its runs begin in one pass.

#include "BenchTiming.h"

#include "platform/ShapedRuns.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using namespace brevanto;

namespace {

constexpr qreal width = 1000;

// Lines of `width` one below the other; the number of lines.
int breakIntoLines(QTextLayout &layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString paragraphOfWords(qsizetype size)
{
    QString out;
    out.reserve(size + 64);
    for (int i = 0; out.size() < size; ++i)
        out += QStringLiteral("plain words of a long step output %1 ").arg(i % 1000);
    return out;
}

QString shortLines(qsizetype size)
{
    QString out;
    out.reserve(size + 64);
    for (int i = 0; out.size() < size; ++i)
        out += QStringLiteral("line %1 of the build log: ok").arg(i) + QChar::LineSeparator;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    const QFont font = Fonts::system(15);

    struct Shape {
        const char *name;
        QString (*make)(qsizetype);
    };
    const Shape shapes[] = {{"paragraph of words", paragraphOfWords}, {"short lines", shortLines}};
    volatile int sink = 0;
    double worst = 0;
    for (const Shape &shape : shapes) {
        double ratios[2] = {};
        int step = 0;
        for (const qsizetype size : {qsizetype(1) << 20, qsizetype(4) << 20}) {
            const QString text = shape.make(size);
            const int rounds = size > (qsizetype(1) << 20) ? 2 : 3;
            qint64 setOnly = std::numeric_limits<qint64>::max();
            const auto uncut = [&] {
                QElapsedTimer timer;
                timer.start();
                UncutTextLayout layout(text, font);
                setOnly = std::min(setOnly, timer.nsecsElapsed());
                sink = sink + breakIntoLines(layout);
            };
            const auto plainLayout = [&] {
                QTextLayout layout(text, font);
                sink = sink + breakIntoLines(layout);
            };
            const std::vector<double> times = bench::bestTimesInTurns(rounds, {uncut, plainLayout});
            const double ours = times[0];
            const double plain = times[1];
            ratios[step] = ours / plain;
            std::printf("uncut layout %s, %lld KB (%lld runs): set %.1f ms; set and lines %.1f ms, plain layout %.1f ms, "
                        "ratio %.2f\n",
                        shape.name, qlonglong(size / 1024), qlonglong(shapedRunStarts(text).size() + 1), setOnly / 1e6,
                        ours / 1e6, plain / 1e6, ratios[step]);
            ++step;
        }
        const double growth = ratios[1] / ratios[0];
        std::printf("uncut layout %s: growth from 1 MB to 4 MB %.2f\n", shape.name, growth);
        worst = std::max(worst, growth);
    }
    bench::printRatio("uncut layout growth", worst);
    return 0;
}
