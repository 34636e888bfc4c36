#pragma once

#include "files/ViewerHost.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace brevanto {

// Serves "env-file:///<workspace path>" inside one HTML preview: the preview's own page from
// memory, every other path fetched through the host from the preview's environment. Only GET is
// answered, and a path with a "." or ".." segment is refused. A fetch that ends after the browser
// dropped its request is not answered.
class EnvironmentFileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit EnvironmentFileSchemeHandler(ViewerHost host, QObject *parent = nullptr);

    // The page the preview shows, answered without a fetch.
    void setPage(const QString &path, const QByteArray &html);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Registers the scheme with the browser engine; must run before its first profile exists.
    static void registerScheme();
    // The workspace path an "env-file" address names, percent-decoding undone.
    static QString workspacePath(const QUrl &url);

private:
    ViewerHost m_host;
    QString m_pagePath;
    QByteArray m_page;
};

} // namespace brevanto
