// Prints "ratio upload main-thread block 300 MB/1 MB: X", "ratio upload peak memory/file size: Y" and
// "ratio save main-thread block 300 MB/1 MB: Z": the longest the main thread works between two turns
// of the window's event loop (in its own processor time, so that a busy machine's other work does not
// count) while the file browser sends a picked file of 300 MB (Upload File, with its overlay) against
// the same for 1 MB, the best of five turns each; the memory the process took on top of what it held
// while the 300 MB went, against the file's size; and the longest block while a file of 300 MB is
// downloaded and saved where the person chose (Download, then Save) against the same for 1 MB. The
// service is a loopback peer on a thread of its own that lets an upload's body go as it reads it and
// sends a download as fast as its socket takes it, so neither holds the file; the files lie in a
// temporary folder that goes with the run.
#include "BenchTiming.h"
#include "ServiceBench.h"

#include "files/FilesViewModel.h"
#include "files/UploadOverlay.h"
#include "platform/AppPaths.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <vector>

using namespace brevanto;
using brevanto::test::LoopbackServer;
using brevanto::test::ScriptedAnswer;

namespace {

constexpr qint64 megabyte = 1024 * 1024;

// A file of `size` bytes written in pieces, so that making it holds no more than a piece.
bool writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(megabyte, 'x');
    for (qint64 written = 0; written < size; written += piece.size()) {
        for (qsizetype i = 0; i < piece.size(); i += 4096)
            piece[i] = char('a' + (written / megabyte + i) % 26);
        if (file.write(piece.constData(), std::min<qint64>(piece.size(), size - written)) < 0)
            return false;
    }
    return true;
}

QByteArray emptyListing()
{
    return QJsonDocument(QJsonObject{{"environmentId", "E"}, {"path", ""}, {"depth", 1}, {"files", QJsonArray{}},
                                     {"count", 0}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench service(argc, argv);
    QTemporaryDir folder;
    const QString small = folder.filePath(QStringLiteral("small.bin"));
    const QString big = folder.filePath(QStringLiteral("big.bin"));
    if (!folder.isValid() || !writeFile(small, megabyte) || !writeFile(big, 300 * megabyte)) {
        std::printf("the files to send could not be written\n");
        return 1;
    }
    service.peer.script([&](LoopbackServer &server) {
        server.setBodyKeptUpTo(64 * 1024);
        server.always("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, QJsonDocument::fromJson(emptyListing()).object()));
        server.always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        server.always("GET", "/v1/environments/E/files/download/small.bin",
                      ScriptedAnswer(200).header("Content-Length", QByteArray::number(megabyte)).closeDelimited()
                          .flood(QByteArray(64 * 1024, 's'), megabyte));
        server.always("GET", "/v1/environments/E/files/download/big.bin",
                      ScriptedAnswer(200).header("Content-Length", QByteArray::number(300 * megabyte)).closeDelimited()
                          .flood(QByteArray(64 * 1024, 'b'), 300 * megabyte));
    });
    Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("E"));

    // The file browser's model with its overlay, as the screen shows them.
    QWidget screen;
    screen.resize(1000, 700);
    FilesViewModel model(service.state, FilesManager::shared(), EnvironmentsManager::shared());
    UploadOverlay overlay(model, &screen);
    screen.show();
    bench::settle();

    const auto upload = [&](const QString &path) -> std::function<double()> {
        return [&, path] {
            bool started = false;
            const double block = bench::longestBlock(
                [&] {
                    model.uploadPickedFile(QUrl::fromLocalFile(path));
                    started = true;
                },
                [&] { return started && !model.isUploading(); });
            bench::settleWorkers();
            return block / 1e6;
        };
    };
    const auto save = [&](const QString &name) -> std::function<double()> {
        return [&, name] {
            const QString target = folder.filePath(QStringLiteral("saved-") + name);
            bool saving = false;
            QMetaObject::Connection chosen = QObject::connect(&model, &FileScreenModel::exportReady, &model,
                                                              [&](const QString &copy, const QString &) {
                                                                  model.saveCopy(copy, target);
                                                                  saving = true;
                                                              });
            EnvironmentFile file;
            file.path = name;
            const double block = bench::longestBlock(
                [&] { model.downloadFile(QStringLiteral("E"), file); },
                [&] { return saving && !model.saveFigure().isRunning(); });
            QObject::disconnect(chosen);
            if (QFileInfo(target).size() != QFileInfo(folder.filePath(name)).size())
                std::printf("the saved copy of %s is not whole\n", qPrintable(name));
            QFile::remove(target);
            bench::settleWorkers();
            return block / 1e6;
        };
    };

    // The connection, the first allocations and the workers.
    bench::inTurns(1, {upload(small), save(QStringLiteral("small.bin"))});

    const long long peakBefore = bench::peakKilobytes();
    const double bigUpload = upload(big)();
    const double grown = double(bench::peakKilobytes() - peakBefore) * 1024;
    std::printf("upload of 300 MB: the peak grew by %.1f MB\n", grown / megabyte);
    bench::printRatio("upload peak memory/file size", grown / double(300 * megabyte));

    std::printf("the first upload of 300 MB: %.1f ms\n", bigUpload);
    // The best of five turns each: the longest block of a long transfer is the worst of many turns,
    // and one hiccup of the machine would stand for it.
    bench::compareSizes("upload main-thread block", "1 MB", "300 MB", 5, upload(small), upload(big));
    bench::compareSizes("save main-thread block", "1 MB", "300 MB", 5, save(QStringLiteral("small.bin")),
                        save(QStringLiteral("big.bin")));
    return 0;
}
