#include "HttpTransport.h"

#include "UploadBody.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <cstdio>
#include <cstring>

namespace brevanto {

// libcurl's callbacks, in the shapes it wants, forwarding to the objects they were given.
struct HttpTransportCallbacks {
    static int socket(CURL *, curl_socket_t socket, int what, void *transport, void *)
    {
        static_cast<HttpTransport *>(transport)->watchSocket(socket, what);
        return 0;
    }

    static int timer(CURLM *, long timeoutMs, void *transport)
    {
        auto *self = static_cast<HttpTransport *>(transport);
        // Never drive curl from inside its own callback: the timer calls back from the event loop.
        if (timeoutMs < 0)
            self->m_timer.stop();
        else
            self->m_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    static size_t header(char *data, size_t size, size_t count, void *exchange)
    {
        static_cast<HttpExchange *>(exchange)->headerLine(QByteArrayView(data, qsizetype(size * count)));
        return size * count;
    }

    static size_t body(char *data, size_t size, size_t count, void *exchange)
    {
        const qsizetype taken = static_cast<HttpExchange *>(exchange)->bodyArrived(
            QByteArrayView(data, qsizetype(size * count)));
        return taken < 0 ? CURL_WRITEFUNC_PAUSE : size_t(taken);
    }

    static size_t upload(char *buffer, size_t size, size_t count, void *target)
    {
        auto *exchange = static_cast<HttpExchange *>(target);
        if (const std::shared_ptr<UploadBody> &streamed = exchange->m_request.streamedBody) {
            const qsizetype n = streamed->read(buffer, qsizetype(size * count));
            if (n > 0) {
                exchange->m_uploaded += n;
                exchange->progressed();
                return size_t(n);
            }
            // A body cut short must not look complete: the transfer ends as a failure.
            if (streamed->failure())
                return CURL_READFUNC_ABORT;
            if (streamed->atEnd())
                return 0;
            // Its next piece is still being read from the disk: the transfer waits for it.
            exchange->m_sendPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        const QByteArray &body = *exchange->m_request.body;
        const size_t left = size_t(body.size() - exchange->m_uploaded);
        const size_t n = std::min(left, size * count);
        std::memcpy(buffer, body.constData() + exchange->m_uploaded, n);
        exchange->m_uploaded += qsizetype(n);
        if (n > 0)
            exchange->progressed();
        return n;
    }

    // curl rewinds the body to send the request again when a kept-alive connection turns out to be
    // dead. Only a request that may repeat is allowed that; for any other, the refusal makes the
    // transfer fail instead.
    static int seek(void *target, curl_off_t offset, int origin)
    {
        auto *exchange = static_cast<HttpExchange *>(target);
        // A streamed body keeps nothing of what it sent.
        if (!exchange->m_request.mayRepeat() || exchange->m_request.streamedBody)
            return CURL_SEEKFUNC_CANTSEEK;
        const qsizetype size = exchange->m_request.body->size();
        if (origin != SEEK_SET || offset < 0 || offset > size)
            return CURL_SEEKFUNC_FAIL;
        exchange->m_uploaded = qsizetype(offset);
        return CURL_SEEKFUNC_OK;
    }
};

struct HttpTransport::Watch {
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
};

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
{
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(initialised);
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpTransportCallbacks::socket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpTransportCallbacks::timer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpTransport::driveTimeout);
}

HttpTransport::~HttpTransport()
{
    // Exchanges still held by their callers end as cancelled and let go of the multi handle.
    const QSet<HttpExchange *> exchanges = m_exchanges;
    for (HttpExchange *exchange : exchanges)
        exchange->detach();
    curl_multi_cleanup(m_multi);
    for (Watch *watch : std::as_const(m_watches)) {
        delete watch->read;
        delete watch->write;
        delete watch;
    }
}

void HttpTransport::watchSocket(qintptr socket, int what)
{
    Watch *watch = m_watches.value(socket);
    if (what == CURL_POLL_REMOVE) {
        if (!watch)
            return;
        m_watches.remove(socket);
        // The notifier may be the one whose signal is running right now.
        for (QSocketNotifier *notifier : {watch->read, watch->write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        delete watch;
        return;
    }
    if (!watch) {
        watch = new Watch;
        watch->read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        watch->write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch->read, &QSocketNotifier::activated, this, [this, socket] { socketReady(socket, CURL_CSELECT_IN); });
        connect(watch->write, &QSocketNotifier::activated, this, [this, socket] { socketReady(socket, CURL_CSELECT_OUT); });
        m_watches.insert(socket, watch);
    }
    watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void HttpTransport::socketReady(qintptr socket, int direction)
{
    int running = 0;
    m_turnBudget = HttpExchange::bodyPerTurn;
    curl_multi_socket_action(m_multi, curl_socket_t(socket), direction, &running);
    collectFinished();
}

void HttpTransport::driveTimeout()
{
    int running = 0;
    m_turnBudget = HttpExchange::bodyPerTurn;
    curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    collectFinished();
}

void HttpTransport::collectFinished()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        HttpExchange *exchange = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char **>(&exchange));
        if (exchange)
            exchange->finishWith(int(code));
    }
}

void HttpTransport::retime(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds exchangeTimeout)
{
    // A copy: an exchange that times out here lets go of the set.
    const QSet<HttpExchange *> exchanges = m_exchanges;
    for (HttpExchange *exchange : exchanges)
        exchange->retime(idleTimeout, exchangeTimeout);
}

std::unique_ptr<HttpExchange> HttpTransport::start(HttpRequest request)
{
    std::unique_ptr<HttpExchange> exchange(new HttpExchange(this, std::move(request)));
    m_exchanges.insert(exchange.get());
    exchange->configure();
    if (curl_multi_add_handle(m_multi, exchange->m_easy) == CURLM_OK)
        exchange->m_attached = true;
    else
        exchange->finish(HttpFailure{QNetworkReply::UnknownNetworkError, QStringLiteral("The request could not start.")});
    if (const auto &owner = exchange->m_request.cancelWith) {
        if (*owner)
            connect(owner->data(), &QObject::destroyed, exchange.get(), &HttpExchange::abort);
        else
            exchange->abort();
    }
    return exchange;
}

QByteArray HttpTransport::Answer::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QCoro::Task<std::variant<HttpTransport::Answer, HttpFailure>> HttpTransport::fetch(HttpRequest request)
{
    const std::unique_ptr<HttpExchange> exchange = start(std::move(request));
    while (!exchange->isFinished())
        co_await exchange->nextProgress();
    if (exchange->failure())
        co_return *exchange->failure();
    co_return Answer{exchange->status(), exchange->m_headers, exchange->read()};
}

// ---- HttpExchange -------------------------------------------------------------------------------

bool HttpRequest::mayRepeat() const
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
}

HttpExchange::HttpExchange(HttpTransport *transport, HttpRequest request)
    : m_transport(transport)
    , m_request(std::move(request))
{
    // A request that may not repeat always goes in the form that carries a body (even an empty
    // one), which is where curl asks before it sends a request again.
    if (!m_request.hasBody() && !m_request.mayRepeat())
        m_request.body = QByteArray();
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_request.idleTimeout);
    m_whole.setSingleShot(true);
    m_whole.setInterval(m_request.exchangeTimeout);
    connect(&m_idle, &QTimer::timeout, this, &HttpExchange::expire);
    connect(&m_whole, &QTimer::timeout, this, &HttpExchange::expire);
}

HttpExchange::~HttpExchange()
{
    m_waiting = {};
    detach();
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL *>(m_easy));
    curl_slist_free_all(static_cast<curl_slist *>(m_headerList));
}

void HttpExchange::configure()
{
    CURL *easy = curl_easy_init();
    m_easy = easy;
    m_errorText = QByteArray(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, m_request.url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are answers like any other: the clients decide whether one may be followed.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // curl takes a proxy from the environment ("https_proxy" and the like) and would hand the
    // proxy's "200 Connection established" to the header callback as if it were the service's
    // answer: behind a company proxy every failure would then read as a success.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The trust store the TLS libraries read from the environment (a company's inspecting proxy
    // has its own authority there); Qt's own TLS honours the same variables.
    if (const QByteArray file = qgetenv("SSL_CERT_FILE"); !file.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, file.constData());
    if (const QByteArray folder = qgetenv("SSL_CERT_DIR"); !folder.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder.constData());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransportCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransportCallbacks::body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    curl_slist *headers = nullptr;
    bool hasContentType = false;
    bool hasAccept = false;
    for (const auto &[name, value] : std::as_const(m_request.headers)) {
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        hasAccept = hasAccept || name.compare("Accept", Qt::CaseInsensitive) == 0;
        headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
    }
    // Only the headers the caller asked for, beyond the ones HTTP needs.
    if (!hasAccept)
        headers = curl_slist_append(headers, "Accept:");
    // No interim "100 Continue" round: the body goes with the head.
    headers = curl_slist_append(headers, "Expect:");

    const QByteArray &method = m_request.method;
    if (m_request.hasBody()) {
        if (!hasContentType)
            headers = curl_slist_append(headers, "Content-Type:");
        const qint64 size = m_request.streamedBody ? m_request.streamedBody->size() : m_request.body->size();
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &HttpTransportCallbacks::upload);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &HttpTransportCallbacks::seek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        // An empty body needs no rewind, so curl would repeat it unasked on a kept-alive
        // connection that died; such a request takes a connection of its own.
        if (size == 0 && !m_request.mayRepeat())
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        if (m_request.streamedBody)
            connect(m_request.streamedBody.get(), &UploadBody::ready, this, &HttpExchange::resumeSending);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    m_headerList = headers;

    m_idle.start();
    m_whole.start();
    m_started.start();
    m_lastProgress.start();
}

QByteArray HttpExchange::header(QByteArrayView name) const
{
    for (const auto &[key, value] : m_headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpExchange::headerLine(QByteArrayView raw)
{
    QByteArrayView line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line: an interim answer's headers are forgotten.
        const qsizetype space = line.indexOf(' ');
        m_pendingStatus = space < 0 ? 0 : line.sliced(space + 1).first(std::min<qsizetype>(3, line.size() - space - 1)).toInt();
        m_headers.clear();
    } else if (line.isEmpty()) {
        // The last final head is the answer: anything before it (an interim "100 Continue", a
        // proxy's tunnel) belongs to the way there.
        if (m_pendingStatus >= 200) {
            const bool first = m_status == 0;
            m_status = m_pendingStatus;
            if (first)
                progressed();
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        m_headers.append({line.first(colon).toByteArray(), line.sliced(colon + 1).toByteArray().trimmed()});
    }
}

qsizetype HttpExchange::bodyArrived(QByteArrayView bytes)
{
    if (m_request.readBufferLimit > 0 && bytesAvailable() >= m_request.readBufferLimit) {
        // The reader is behind: leave the rest in the socket until it catches up.
        m_paused = true;
        return -1;
    }
    if (m_transport && m_transport->m_turnBudget <= 0) {
        // This turn took its share: the rest of the body comes in the next one, so the window
        // answers in between however fast the peer sends.
        if (!m_turnPaused) {
            m_turnPaused = true;
            QMetaObject::invokeMethod(this, &HttpExchange::resumeTurn, Qt::QueuedConnection);
        }
        return -1;
    }
    if (m_readOffset > 0 && m_readOffset >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_readOffset);
        m_readOffset = 0;
    }
    if (!m_bodyStarted) {
        m_bodyStarted = true;
        // An answer read whole takes the room its stated length asks for at once: grown piece by
        // piece, a 100 MB body is copied into ever larger blocks, each copy holding the window
        // for tens of milliseconds. A length beyond any sensible download is not taken on trust.
        constexpr qint64 trustedLength = 1024LL * 1024 * 1024;
        bool stated = false;
        const qint64 length = header("Content-Length").toLongLong(&stated);
        if (m_request.readBufferLimit == 0 && stated && length > 0 && length <= trustedLength)
            m_buffer.reserve(qsizetype(length));
    }
    m_buffer.append(bytes);
    if (m_transport)
        m_transport->m_turnBudget -= bytes.size();
    progressed();
    return bytes.size();
}

void HttpExchange::resumeTurn()
{
    if (!std::exchange(m_turnPaused, false) || m_finished || !m_attached || !m_transport)
        return;
    // A reader that is behind lets the transfer go on itself once it catches up.
    if (m_paused)
        return;
    // curl hands over the piece it held back from within this call.
    m_transport->m_turnBudget = bodyPerTurn;
    curl_easy_pause(static_cast<CURL *>(m_easy), CURLPAUSE_CONT);
}

void HttpExchange::resumeSending()
{
    if (!std::exchange(m_sendPaused, false) || m_finished || !m_attached)
        return;
    // Receiving stays held where the reader or this turn's share holds it.
    curl_easy_pause(static_cast<CURL *>(m_easy), m_paused || m_turnPaused ? CURLPAUSE_RECV : CURLPAUSE_CONT);
}

QByteArray HttpExchange::read(qsizetype maxBytes)
{
    const qsizetype available = bytesAvailable();
    const qsizetype n = maxBytes < 0 ? available : std::min(maxBytes, available);
    QByteArray piece;
    if (m_readOffset == 0 && n == m_buffer.size()) {
        piece = std::exchange(m_buffer, QByteArray());
    } else {
        piece = m_buffer.mid(m_readOffset, n);
        m_readOffset += n;
        if (m_readOffset == m_buffer.size()) {
            m_buffer.resize(0);
            m_readOffset = 0;
        }
    }
    if (m_paused && !m_finished && m_attached && bytesAvailable() < m_request.readBufferLimit) {
        m_paused = false;
        curl_easy_pause(static_cast<CURL *>(m_easy), CURLPAUSE_CONT);
    }
    return piece;
}

void HttpExchange::progressed()
{
    m_lastProgress.start();
    if (m_idle.isActive())
        m_idle.start(m_request.idleTimeout);
    if (!m_waiting)
        return;
    const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
    QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

namespace {

HttpFailure failureOf(CURLcode code, const QByteArray &detail)
{
    using E = QNetworkReply::NetworkError;
    const auto make = [](E error, const char *text) { return HttpFailure{error, QString::fromLatin1(text)}; };
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return make(E::HostNotFoundError, "The server's name could not be found.");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return make(E::ProxyNotFoundError, "The proxy's name could not be found.");
    case CURLE_COULDNT_CONNECT:
        return make(E::ConnectionRefusedError, "Could not connect to the server.");
    case CURLE_OPERATION_TIMEDOUT:
        return make(E::TimeoutError, "The request timed out.");
    case CURLE_PARTIAL_FILE:
        return make(E::RemoteHostClosedError, "The connection closed before the whole answer arrived.");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_FAIL_REWIND:
        return make(E::RemoteHostClosedError, "The connection closed before the answer arrived.");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return make(E::RemoteHostClosedError, "The connection was lost.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return make(E::SslHandshakeFailedError, "The secure connection failed.");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return make(E::ProtocolUnknownError, "The address cannot be used.");
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
        return make(E::ProtocolFailure, "The server's answer could not be read.");
    default: {
        const QByteArray text(detail.constData());
        return HttpFailure{E::UnknownNetworkError,
                           text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : QString::fromUtf8(text)};
    }
    }
}

} // namespace

void HttpExchange::finishWith(int curlCode)
{
    const auto code = CURLcode(curlCode);
    if (code == CURLE_OK && m_status == 0) {
        // curl ends an answer without a head only for a peer that is not speaking HTTP.
        finish(HttpFailure{QNetworkReply::ProtocolFailure, QStringLiteral("The server's answer could not be read.")});
        return;
    }
    finish(code == CURLE_OK ? std::nullopt : std::optional<HttpFailure>(failureOf(code, m_errorText)));
}

void HttpExchange::finish(std::optional<HttpFailure> failure)
{
    if (m_finished)
        return;
    if (m_attached && m_transport) {
        curl_multi_remove_handle(m_transport->m_multi, static_cast<CURL *>(m_easy));
        m_attached = false;
    }
    m_idle.stop();
    m_whole.stop();
    m_finished = true;
    m_failure = std::move(failure);
    progressed();
}

void HttpExchange::expire()
{
    m_timedOut = true;
    finish(HttpFailure{QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")});
}

void HttpExchange::retime(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds exchangeTimeout)
{
    m_request.idleTimeout = idleTimeout;
    m_request.exchangeTimeout = exchangeTimeout;
    if (m_finished || !m_whole.isActive())
        return;
    const std::chrono::milliseconds sinceStart(m_started.elapsed());
    const std::chrono::milliseconds silent(m_lastProgress.elapsed());
    if (sinceStart >= exchangeTimeout || (m_idle.isActive() && silent >= idleTimeout)) {
        expire();
        return;
    }
    m_whole.start(exchangeTimeout - sinceStart);
    if (m_idle.isActive())
        m_idle.start(idleTimeout - silent);
}

void HttpExchange::abort()
{
    finish(HttpFailure{QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled.")});
}

void HttpExchange::detach()
{
    abort();
    if (m_transport)
        m_transport->m_exchanges.remove(this);
    m_transport = nullptr;
}

} // namespace brevanto
