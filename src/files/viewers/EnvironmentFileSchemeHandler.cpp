/*
 * Answers the browser engine's requests for one custom scheme, turning each address into a
 * workspace path. requestStarted() refuses bad requests first, then serves the page given to
 * setPage() from memory, and hands other paths to the host's fetchFile, whose callback finishes
 * the job later. Each path through it ends in one reply or one failure, unless the job has gone by
 * then.
 */
#include "EnvironmentFileSchemeHandler.h"

#include "files/HtmlPreviewText.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace brevanto {

namespace {

void answer(QWebEngineUrlRequestJob *job, const QByteArray &mimeType, const QByteArray &bytes)
{
    // The job owns the buffer, so the bytes stay readable while the engine streams them and are
    // freed with the job.
    auto *buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeType, buffer);
}

} // namespace

EnvironmentFileSchemeHandler::EnvironmentFileSchemeHandler(ViewerHost host, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_host(std::move(host))
{
}

void EnvironmentFileSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme scheme(htmlPreviewText::scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString EnvironmentFileSchemeHandler::workspacePath(const QUrl &url)
{
    QString path = QUrl::fromPercentEncoding((url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded)).toUtf8());
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

void EnvironmentFileSchemeHandler::setPage(const QString &path, const QByteArray &html)
{
    m_pagePath = path;
    m_page = html;
}

void EnvironmentFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!url.isValid()) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = workspacePath(url);
    // Checked on the decoded path, so "%2e%2e" is caught like "..", while a name such as "a..b"
    // passes because whole segments are compared.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (path.isEmpty() || segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Compared as a decoded path without leading slashes, so setPage() must be given a path in the
    // form workspacePath() returns.
    if (!m_pagePath.isEmpty() && path == m_pagePath) {
        answer(job, QByteArrayLiteral("text/html"), m_page);
        return;
    }
    // Without an environment the page shows alone; nothing else is fetched.
    if (!m_host.fetchFile) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (m_host.consoleLine)
        m_host.consoleLine(QStringLiteral("EnvironmentFileSchemeHandler: Loading ") + path);
    // The view may close, or the page go on, while the bytes come: the job is then gone.
    QPointer<QWebEngineUrlRequestJob> guarded(job);
    // Copied for the callback, which captures no `this` and so can still log after the handler is
    // destroyed.
    const std::function<void(const QString &)> console = m_host.consoleLine;
    m_host.fetchFile(path, [guarded, path, console](const ViewerHost::File &file) {
        if (!file.bytes) {
            if (console)
                console(QStringLiteral("EnvironmentFileSchemeHandler: Failed to load ") + path + QStringLiteral(": ")
                        + file.error);
            // The failure is logged even when the job is gone; only the answer depends on it.
            if (guarded)
                guarded->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (guarded)
            answer(guarded, file.mimeType, *file.bytes);
    });
}

} // namespace brevanto
