/*
 * Fetches images over the web and keeps successful answers in a cache bounded by their total
 * bytes. fetch() answers from the cache if it can, and otherwise suspends while the reply's
 * signals watch its size. Once resumed it rules out each kind of failure before the body is
 * stored.
 */
#include "WebImageLoader.h"

#include "DomainError.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace brevanto {

namespace {
const QString errorDomain = QStringLiteral("WebImageLoader");
// Bytes of answers kept in memory.
constexpr qsizetype cacheBytes = 32 * 1024 * 1024;
} // namespace

WebImageLoader::WebImageLoader(QObject *parent)
    : QObject(parent)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_cache(cacheBytes)
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebImageLoader::~WebImageLoader() = default;

WebImageLoader &WebImageLoader::shared()
{
    // Never deleted, so its network manager is not torn down among the static objects at exit.
    static auto *loader = new WebImageLoader;
    return *loader;
}

bool WebImageLoader::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QByteArray> WebImageLoader::cached(const QUrl &url) const
{
    // Copied out, since a later insert may delete the cache's object.
    if (const QByteArray *bytes = m_cache.object(url))
        return *bytes;
    return std::nullopt;
}

QCoro::Task<QByteArray> WebImageLoader::fetch(QUrl url, qint64 maxBytes)
{
    if (!isFetchable(url))
        throw DomainError(errorDomain, 1, QStringLiteral("Only web addresses are loaded: ") + url.toString());
    if (const QByteArray *bytes = m_cache.object(url))
        co_return *bytes;

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    // The manager owns the reply and can delete it during the wait; the pointer then turns null.
    QPointer<QNetworkReply> reply = m_network->get(request);
    // The mark lives on the reply: the checks may run after this frame is gone.
    const auto check = [reply, maxBytes] {
        if (!reply)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // The header stops a too large answer before its body; the waiting bytes catch one without
        // a length, as nothing is read until the end.
        if ((announced.isValid() && announced.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
            // Set before abort(), which emits finished() at once and so can lead to the mark being
            // read.
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    connect(reply, &QNetworkReply::readyRead, reply, check);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(m_timeout);

    if (!reply)
        throw DomainError(errorDomain, 2, QStringLiteral("The image transfer was cancelled."));
    reply->deleteLater();
    if (!finished) {
        // What arrived so far is part of an image at best.
        reply->abort();
        throw DomainError(errorDomain, 5, QStringLiteral("The image did not arrive in time."));
    }
    // Asked before error(), where the abort shows only as a cancelled transfer.
    if (reply->property("tooLarge").toBool())
        throw DomainError(errorDomain, 3, QStringLiteral("The image is larger than allowed."));
    if (reply->error() != QNetworkReply::NoError)
        throw DomainError(errorDomain, 2, reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw DomainError(errorDomain, 4, QStringLiteral("The image server answered %1.").arg(status));
    const QByteArray body = reply->readAll();
    if (body.size() > maxBytes)
        throw DomainError(errorDomain, 3, QStringLiteral("The image is larger than allowed."));
    // An empty answer costs 1, so it counts toward the limit too. The cache owns the object and
    // deletes it at once if it alone exceeds the limit, hence `body` is returned.
    m_cache.insert(url, new QByteArray(body), std::max<qsizetype>(1, body.size()));
    co_return body;
}

} // namespace brevanto
