// Start-up: the application to its first painted window under the offscreen platform, beside a
// bare Qt Widgets program showing one label, alternating runs in the same session. The first
// frame is the splash, painted before the application's library loads; the time until the
// application's own content painted is printed beside it, for information.
#include "BenchTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brevanto;

namespace {

// One run's result. Both values stay 0 when the program ends or times out before its first-frame
// line has come whole.
struct Sample {
    double ms = 0;
    double rssMb = 0;
};

// Starts the program and reads its standard output until the line "first-frame rss-kb N" is
// complete. The time runs from just before the launch to the arrival of that line, so process
// creation and library loading count too.
Sample runOnce(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Keeps what the program writes to standard error out of the text searched for the marker.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    Sample sample;
    QByteArray output;
    // The second condition drains output still buffered after the program has exited, so a line
    // printed just before the exit is not lost.
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
        const qsizetype at = output.indexOf("first-frame rss-kb ");
        // Waits for the line's end, since a read may stop in the middle of the number.
        if (at >= 0 && output.indexOf('\n', at) > 0) {
            sample.ms = timer.nsecsElapsed() / 1e6;
            const QByteArray line = output.mid(at, output.indexOf('\n', at) - at);
            // Split at spaces, the number is the third part: "first-frame rss-kb 51200" gives
            // 51200 / 1024 = 50 MB.
            sample.rssMb = line.split(' ').value(2).toDouble() / 1024.0;
            break;
        }
        if (timer.elapsed() > 30000)
            break;
    }
    // The line can arrive before the program has quit; waiting here keeps one run from overlapping
    // the next.
    process.waitForFinished(10000);
    if (process.state() != QProcess::NotRunning)
        process.kill();
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both programs are found relative to this executable, so the working directory does not
    // matter.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString brevanto = dir + QStringLiteral("/../src/app/brevanto");
    const QString bare = dir + QStringLiteral("/start_reference");

    // Must outlive every run: the directory is removed when this object is destroyed. All runs
    // share it.
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BREVANTO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("BREVANTO_DATA_ROOT"), data.path());

    // One warm-up each so both start from a warm file cache.
    runOnce(brevanto, environment);
    runOnce(bare, environment);
    // A copy, so the first-frame runs keep their own setting.
    QProcessEnvironment untilContent = environment;
    untilContent.insert(QStringLiteral("BREVANTO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("screen"));
    runOnce(brevanto, untilContent);
    std::vector<double> appMs, bareMs, appMb, bareMb, contentMs, contentMb;
    // One run of each kind per round, so a slow spell of the machine falls on all three.
    for (int i = 0; i < 7; ++i) {
        const Sample a = runOnce(brevanto, environment);
        const Sample b = runOnce(bare, environment);
        const Sample c = runOnce(brevanto, untilContent);
        appMs.push_back(a.ms);
        appMb.push_back(a.rssMb);
        bareMs.push_back(b.ms);
        bareMb.push_back(b.rssMb);
        contentMs.push_back(c.ms);
        contentMb.push_back(c.rssMb);
    }
    const double t = bench::median(appMs), tb = bench::median(bareMs), m = bench::median(appMb), mb = bench::median(bareMb);
    std::printf("start: application %.1f ms, bare label %.1f ms (median of 7)\n", t, tb);
    std::printf("memory: application %.1f MB, bare label %.1f MB resident after the first frame\n", m, mb);
    std::printf("application's own content painted: %.1f ms, %.1f MB resident (median of 7)\n", bench::median(contentMs),
                bench::median(contentMb));
    // A reference median of 0 prints a ratio of 0 instead of dividing by zero; 300 ms against 150
    // ms prints 2.
    bench::printRatio("start", tb > 0 ? t / tb : 0.0);
    bench::printRatio("start memory", mb > 0 ? m / mb : 0.0);
    return 0;
}
