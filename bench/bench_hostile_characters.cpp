// Cost of a message of one character of any length where a person reads it: an error banner given
// one letter under stacked marks, or one emoji joined to others over and over, of 1 KB and of
// 1 MB (UTF-16 units), from the message set to the banner laid out and painted. Qt's cost of
// shaping one character grows faster than its length; a banner shows a few lines, and costs what
// it shows. Prints, per shape, both times (best of several runs, each in a new banner) and
// "ratio banner one-character message 1 MB/1 KB: X", the larger of the two shapes' ratios.

#include "platform/ui/Banner.h"

#include "BenchTiming.h"
#include "OneCharacter.h"
#include "PreviewOpening.h"

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace brevanto;

namespace {

// Nanoseconds a new banner takes to show `message`: laid out at a window's width and painted.
double shown(const QString &message)
{
    return bench::bestMeasure(5, [&] {
        const double time = bench::timed([&] {
            Banner banner(Banner::Kind::Error, message);
            banner.resize(600, banner.heightForWidth(600) > 0 ? banner.heightForWidth(600) : banner.sizeHint().height());
            banner.grab();
        });
        bench::settle();
        return time;
    });
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    // Fonts and the style warmed up.
    shown(QStringLiteral("warm up \U0001F44D"));
    double worst = 0;
    const std::pair<const char *, QString (*)(qsizetype)> shapes[] = {
        {"letter under marks", bench::letterUnderMarks},
        {"emoji joined over and over", bench::joinedEmoji},
    };
    for (const auto &[name, make] : shapes) {
        const double small = shown(make(1024));
        const double large = shown(make(1024 * 1024));
        std::printf("banner, one character (%s): 1 KB %.2f ms, 1 MB %.2f ms\n", name, small / 1e6, large / 1e6);
        worst = std::max(worst, large / small);
    }
    bench::printRatio("banner one-character message 1 MB/1 KB", worst);

    // A text file of one line of flags, opened in the preview to its first paint.
    QWidget window;
    window.resize(1000, 800);
    window.show();
    const auto flags = [](qsizetype bytes) {
        QByteArray out;
        while (out.size() < bytes)
            out += QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7").toUtf8();
        return out;
    };
    const auto words = [](qsizetype bytes) {
        QByteArray out;
        while (out.size() < bytes)
            out += "plain words of a long line ";
        return out;
    };
    const double flagsSmall = bench::openAndResize(flags(10 * 1024), QStringLiteral("flags.txt"), window, 3).first;
    const double flagsLarge = bench::openAndResize(flags(100 * 1024), QStringLiteral("flags.txt"), window, 3).first;
    const double wordsSmall = bench::openAndResize(words(10 * 1024), QStringLiteral("words.txt"), window, 3).first;
    std::printf("text preview, one line: flags 10 KB %.1f ms, flags 100 KB %.1f ms, words 10 KB %.1f ms\n",
                flagsSmall / 1e6, flagsLarge / 1e6, wordsSmall / 1e6);
    return 0;
}
