#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace brevanto {

class FilesManager;
class ViewerModule;

// An HTML file of the workspace, rendered dark. The page is made ready here (relative images,
// scripts and style sheets pointed at "env-file", the dark style in) on a worker, so a page of
// megabytes holds no window, and shown by the viewer module, which fetches those resources from the
// preview's environment through us. Where the module cannot show it, the view says why and offers
// Download.
class HTMLPreviewView : public QWidget {
    Q_OBJECT
public:
    HTMLPreviewView(const QByteArray &htmlData, std::optional<QString> environmentId, std::optional<QString> basePath,
                    FilesManager &files, std::function<void()> download = {}, QWidget *parent = nullptr);
    ~HTMLPreviewView() override;

    // The module's page view; nullptr when the page cannot be shown here, and while it is made ready.
    QWidget *pageView() const { return m_page; }
    // Whether the page is still being made ready.
    bool isPreparing() const { return m_isPreparing; }
    // The address the page is served at; empty when nothing was loaded.
    const QUrl &pageUrl() const { return m_pageUrl; }
    // Why the page is not shown, in the person's words; empty while it is.
    const QString &unavailableMessage() const { return m_unavailable; }

Q_SIGNALS:
    // The page was made ready and handed to its view (or turned out to be no UTF-8).
    void prepared();

private:
    void takePage(const std::optional<QByteArray> &page, ViewerModule &viewers,
                  const std::optional<QString> &environmentId, FilesManager &files);

    QFutureWatcher<std::optional<QByteArray>> m_preparing;
    bool m_isPreparing = false;
    QWidget *m_page = nullptr;
    QUrl m_pageUrl;
    QString m_unavailable;
};

} // namespace brevanto
