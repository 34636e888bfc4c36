#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace brevanto {

class FilesManager;

// Serves "env-file:///<workspace path>" inside one HTML preview: the preview's own page from
// memory, every other path downloaded from the preview's environment. Only GET is answered, and
// a path with a "." or ".." segment is refused. A download that ends after the browser dropped
// its request is not answered.
class EnvironmentFileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    EnvironmentFileSchemeHandler(QString environmentId, FilesManager &files, QObject *parent = nullptr);

    // The page the preview shows, answered without a download.
    void setPage(const QString &path, const QByteArray &html);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Registers the scheme with the browser engine; must run before the application object exists.
    static void registerScheme();
    // The workspace path an "env-file" address names, percent-decoding undone.
    static QString workspacePath(const QUrl &url);

private:
    QString m_environmentId;
    FilesManager &m_files;
    QString m_pagePath;
    QByteArray m_page;
};

} // namespace brevanto
