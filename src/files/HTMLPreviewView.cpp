#include "HTMLPreviewView.h"

#include "FileScreenParts.h"
#include "HtmlPreviewText.h"
#include "TextFileView.h"
#include "ViewerModule.h"
#include "ViewerModuleLoader.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// A resource of the page, for the page alone: its download ends when the preview goes.
QCoro::Task<> fetch(FilesManager &files, QString environmentId, QString path,
                    std::function<void(const ViewerHost::File &)> done, QObject *page)
{
    ViewerHost::File file;
    try {
        file.bytes = co_await files.downloadFile(environmentId, path, page);
        file.mimeType = htmlPreviewText::schemeHandlerMimeType(path).toUtf8();
    } catch (...) {
        file.error = describe(std::current_exception());
    }
    done(file);
}

} // namespace

HTMLPreviewView::HTMLPreviewView(const QByteArray &htmlData, std::optional<QString> environmentId,
                                 std::optional<QString> basePath, FilesManager &files, std::function<void()> download,
                                 QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Without the module no page shows here, whatever the bytes: the view says why at once.
    ViewerModule *viewers = ViewerModuleLoader::moduleFor(ViewerModuleLoader::Use::web, &m_unavailable);
    if (!viewers) {
        const QString button = download ? L("preview_download") : QString();
        layout->addWidget(fileScreenParts::stateView(QStringLiteral("exclamationmark.triangle"), 48,
                                                     AppTheme::warning(), L("viewer_unavailable_title"), 16,
                                                     m_unavailable, button, std::move(download)));
        return;
    }
    // The page sits in its own folder, so relative addresses the rewrite left alone still
    // resolve there.
    const QString folder = basePath.value_or(QString());
    const QString pagePath = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral(".preview-")
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".html");
    m_pageUrl = QUrl(htmlPreviewText::environmentFileUrl(pagePath));
    connect(&m_preparing, &QFutureWatcherBase::finished, this, [this, viewers, environmentId, &files] {
        takePage(m_preparing.result(), *viewers, environmentId, files);
    });
    // Decoded, rewritten and encoded again away from the main thread: a page of megabytes takes
    // seconds.
    m_isPreparing = true;
    m_preparing.setFuture(QtConcurrent::run([htmlData, environmentId, basePath]() -> std::optional<QByteArray> {
        const std::optional<QString> text = TextFileView::utf8(htmlData);
        if (!text)
            return std::nullopt;
        return htmlPreviewText::injectDarkStyle(htmlPreviewText::rewriteRelativeResources(*text, environmentId, basePath))
            .toUtf8();
    }));
}

HTMLPreviewView::~HTMLPreviewView()
{
    // A page still being made ready is let go of; it is dropped when the worker ends.
    m_preparing.disconnect(this);
}

void HTMLPreviewView::takePage(const std::optional<QByteArray> &page, ViewerModule &viewers,
                               const std::optional<QString> &environmentId, FilesManager &files)
{
    m_isPreparing = false;
    // Bytes that are no UTF-8 show nothing on the dark ground.
    if (!page) {
        m_pageUrl.clear();
        Q_EMIT prepared();
        return;
    }
    ViewerHost host;
    if (environmentId && !environmentId->isEmpty()) {
        host.fetchFile = [this, &files, environment = *environmentId](
                             const QString &path, std::function<void(const ViewerHost::File &)> done) {
            fetch(files, environment, path, std::move(done), this);
        };
    }
    host.openLink = [](const QUrl &url) { ExternalBrowser::open(url); };
    host.consoleLine = [](const QString &line) { Console::line(line); };
    m_page = viewers.createHtmlView(*page, m_pageUrl, AppTheme::background(), std::move(host), this);
    layout()->addWidget(m_page);
    Q_EMIT prepared();
}

} // namespace brevanto
