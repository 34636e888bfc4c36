#pragma once

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace brevanto {

// Images named by outside text (search results, favicons, documents) fetched from the web. One
// network manager for all of them; only http and https, never a redirect from https to http,
// and a cap on the bytes a single image may take.
class WebImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultCap = 10 * 1024 * 1024;

    explicit WebImageLoader(QObject *parent = nullptr);
    ~WebImageLoader() override;

    static WebImageLoader &shared();

    // Whether `url` may be fetched at all.
    static bool isFetchable(const QUrl &url);

    // The body of a successful answer. Throws DomainError (domain "WebImageLoader") for a refused
    // address, a failed transfer (a cut one included), one that outlasts the time-out, an error
    // status or a body over `maxBytes`. Only whole answers are kept in memory, so the same favicon asked by
    // many rows is fetched once.
    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes = defaultCap);

    // A cached answer, if there is one.
    std::optional<QByteArray> cached(const QUrl &url) const;

    // How long one transfer may take from request to last byte (two minutes unless changed).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    std::chrono::milliseconds m_timeout = std::chrono::minutes(2);
    std::unique_ptr<QNetworkAccessManager> m_network;
    QCache<QUrl, QByteArray> m_cache;
};

} // namespace brevanto
