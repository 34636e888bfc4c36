/*
 * Answers the browser engine's requests for the files of one preview. A request is checked for
 * address, method and path, then answered from the page in memory or handed to a coroutine that
 * downloads the file and replies later.
 */
#include "EnvironmentFileSchemeHandler.h"

#include "HtmlPreviewText.h"

#include "platform/AppError.h"
#include "platform/Console.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace brevanto {

namespace {

void answer(QWebEngineUrlRequestJob *job, const QString &path, const QByteArray &bytes)
{
    // As a child of the job the buffer lives as long as the engine may read from it, and is
    // deleted with it.
    auto *buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(htmlPreviewText::schemeHandlerMimeType(path).toUtf8(), buffer);
}

// The strings are taken by value because a coroutine does not keep referenced arguments alive
// across co_await. The manager is a reference and must outlive the download.
QCoro::Task<> serve(QPointer<QWebEngineUrlRequestJob> job, FilesManager &files, QString environmentId, QString path)
{
    try {
        const QByteArray bytes = co_await files.downloadFile(environmentId, path);
        // The view may have closed, or the page gone on, while the bytes came.
        if (job)
            answer(job, path, bytes);
    } catch (...) {
        // The caller drops the task, so a failure would go unnoticed beyond this point. It is
        // logged even when the job is gone.
        Console::line(QStringLiteral("EnvironmentFileSchemeHandler: Failed to load ") + path + QStringLiteral(": ")
                      + describe(std::current_exception()));
        if (job)
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

} // namespace

EnvironmentFileSchemeHandler::EnvironmentFileSchemeHandler(QString environmentId, FilesManager &files, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_environmentId(std::move(environmentId))
    , m_files(files)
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
    // The first folder may have been parsed as the host: "docs" with path "/a%20b.css" gives
    // "docs/a b.css".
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
    // The path is already decoded, so "%2e%2e" is refused like "..". Whole segments are compared,
    // so "notes..txt" passes.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (path.isEmpty() || segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (!m_pagePath.isEmpty() && path == m_pagePath) {
        answer(job, path, m_page);
        return;
    }
    // Without an environment the page shows alone; nothing else is fetched.
    if (m_environmentId.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    Console::line(QStringLiteral("EnvironmentFileSchemeHandler: Loading ") + path);
    // A QCoro task starts at once and runs on without being awaited.
    serve(QPointer<QWebEngineUrlRequestJob>(job), m_files, m_environmentId, path);
}

} // namespace brevanto
