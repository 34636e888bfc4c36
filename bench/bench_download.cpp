// Prints "ratio download main-thread block 100 MB: X": the longest time the window's event loop
// waits while a file's whole 100 MB body arrives over the transport, against the same download
// through Qt's network access (which reads on a thread of its own and hands the body over at the
// end), from a peer on this machine served by a thread of its own. The transport runs on the
// window's thread, so what it does per piece of the body is what the window feels.
#include "BenchTiming.h"
#include "PeerThread.h"
#include "platform/HttpTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace brevanto;
using bench::longestWait;
using brevanto::test::LoopbackServer;
using brevanto::test::ScriptedAnswer;

namespace {

QCoro::Task<> download(HttpTransport &transport, QUrl url, qsizetype expected, bool &done)
{
    HttpRequest request;
    request.url = std::move(url);
    const auto outcome = co_await transport.fetch(std::move(request));
    const auto *answer = std::get_if<HttpTransport::Answer>(&outcome);
    if (!answer || answer->body.size() != expected)
        std::printf("the download came back incomplete\n");
    done = true;
}

// The same download through Qt's network access, read whole when it ends.
void referenceDownload(QNetworkAccessManager &network, const QUrl &url, qsizetype expected, bool &done)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, expected, &done] {
        if (reply->readAll().size() != expected)
            std::printf("the reference download came back incomplete\n");
        reply->deleteLater();
        done = true;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::PeerThread peer;
    const qsizetype small = 1024 * 1024;
    const qsizetype big = 100 * small;
    peer.script([&](LoopbackServer &server) {
        server.always("GET", "/small", ScriptedAnswer::text(200, QByteArray(small, 'a')));
        server.always("GET", "/big", ScriptedAnswer::text(200, QByteArray(big, 'b')));
    });
    const QString base = peer.baseUrl();

    HttpTransport transport;
    QNetworkAccessManager network;
    // A download's longest wait, ours and through Qt's network access.
    const auto ours = [&](const QString &path, qsizetype size) -> std::function<double()> {
        return [&, path, size] {
            bool done = false;
            return longestWait([&] { download(transport, QUrl(base + path), size, done); }, [&] { return done; });
        };
    };
    const auto theirs = [&](const QString &path, qsizetype size) -> std::function<double()> {
        return [&, path, size] {
            bool done = false;
            return longestWait([&] { referenceDownload(network, QUrl(base + path), size, done); },
                               [&] { return done; });
        };
    };
    // The connections and the first allocations.
    bench::inTurns(1, {ours(QStringLiteral("/small"), small), theirs(QStringLiteral("/small"), small)});
    const std::vector<double> waits
        = bench::mediansInTurns(5, {ours(QStringLiteral("/big"), big), theirs(QStringLiteral("/big"), big)});
    const double ourWait = waits[0];
    const double theirWait = waits[1];
    std::printf("longest wait for 100 MB: %.1f ms, through Qt's network access %.1f ms\n", ourWait / 1e6,
                theirWait / 1e6);
    bench::printRatio("download main-thread block 100 MB", ourWait / theirWait);
    return 0;
}
