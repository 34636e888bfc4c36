// What big content keeps in memory while it shows, against what it shows. Each case runs in a
// process of its own started afresh, set up as the application sets itself up (large buffers given
// back when freed, one heap), so that what one case leaves does not weigh on the next.
//
// Prints "ratio created files memory kept/thumbnails' pixels: Y": the strip of a run's created
// files with sixty photos of 17 MB each, downloaded from a loopback peer on a thread of its own;
// once every card shows its thumbnail and the downloads are over, the resident memory the process
// holds above what it held before the strip was made, against the thumbnails' own pixels. The goal
// is at most 2.
#include "BenchTiming.h"
#include "PeerThread.h"

#include "platform/ApiKeyProvider.h"
#include "platform/Memory.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/CreatedFilesPreview.h"
#include "service/APIClient.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace brevanto;

namespace {

// A status line of this process, in kilobytes.
long long statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process's own memory in memory (its heap and what it maps itself, not the libraries and
// fonts it maps from files), in bytes.
double anonymousBytes()
{
    return double(statusKilobytes("RssAnon:")) * 1024;
}

// ---- Sixty photos among a run's created files ----

// A photo's bytes: a JPEG of `size` whose pixels vary as a camera's noise does, some megabytes.
QByteArray noisyPhoto(QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = QRandomGenerator::global()->generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Prints "<kept bytes> <thumbnails' bytes> <photo bytes> <cards>".
int measureCreatedFiles()
{
    constexpr int photos = 60;
    const QByteArray photo = noisyPhoto(QSize(4000, 3000), 80);
    bench::PeerThread peer;
    QList<CreatedFile> files;
    peer.script([&](test::LoopbackServer &server) {
        for (int i = 0; i < photos; ++i) {
            const QString path = QStringLiteral("photos/IMG_%1.jpg").arg(1000 + i);
            server.always("GET", "/v1/environments/env-1/files/download/" + path.toUtf8(),
                          test::ScriptedAnswer::text(200, photo));
            files.append({QStringLiteral("f-%1").arg(i), QStringLiteral("/workspace/") + path,
                          QStringLiteral("created")});
        }
    });
    APIClient::shared().setEndpoint(peer.baseUrl());
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench-key")); });
    QWidget window;
    window.resize(1200, 400);
    window.show();
    bench::settleWorkers();
    Memory::giveBackFreed();
    const double before = anonymousBytes();
    auto *strip = new CreatedFilesPreview(files, QStringLiteral("env-1"), &window);
    strip->setGeometry(0, 0, 1200, 200);
    strip->show();
    const QList<CreatedFileCard *> cards = strip->cards();
    const auto allShown = [&] {
        return std::all_of(cards.cbegin(), cards.cend(), [](const CreatedFileCard *card) {
            return card->showsThumbnail() || card->showsCannotShow();
        });
    };
    if (!bench::turnUntil(allShown, QEventLoop::AllEvents))
        return 1;
    bench::settleWorkers();
    qint64 thumbnails = 0;
    for (const CreatedFileCard *card : cards)
        thumbnails += card->thumbnail().sizeInBytes();
    const double kept = anonymousBytes() - before;
    std::printf("%.0f %lld %lld %lld\n", kept, qlonglong(thumbnails), qlonglong(photo.size()), qlonglong(cards.size()));
    return 0;
}

// Runs `caseName` in a fresh process and gives the numbers it printed.
QList<double> measuredApart(const QString &caseName)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {caseName});
    child.waitForFinished(-1);
    QList<double> numbers;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return numbers;
    for (const QString &field : QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' '))
        numbers.append(field.toDouble());
    return numbers;
}

} // namespace

int main(int argc, char **argv)
{
    Memory::returnLargeBuffersWhenFreed();
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--created-files-case")))
        return measureCreatedFiles();

    std::printf("showing sixty photos among a run's created files...\n");
    std::fflush(stdout);
    const QList<double> created = measuredApart(QStringLiteral("--created-files-case"));
    if (created.size() == 4) {
        std::printf("created files: %.0f cards of photos of %.1f MB keep %.1f MB, their thumbnails %.1f MB\n",
                    created.at(3), created.at(2) / 1e6, created.at(0) / 1e6, created.at(1) / 1e6);
        bench::printRatio("created files memory kept/thumbnails' pixels", created.at(0) / std::max(1.0, created.at(1)));
    } else {
        std::printf("created files: no measure (the case ended abnormally)\n");
        bench::printRatio("created files memory kept/thumbnails' pixels", 1e9);
    }
    return 0;
}
