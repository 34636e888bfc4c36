#pragma once

#include "files/ViewerModule.h"

#include <QObject>

namespace brevanto {

// The viewer module's entry: the web, briefing and PDF viewers, built on the browser and PDF
// engines that only this module links.
class ViewerPlugin : public QObject, public ViewerModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrevantoViewerModule_iid)
    Q_INTERFACES(brevanto::ViewerModule)
public:
    explicit ViewerPlugin(QObject *parent = nullptr);

    WebRefusal webRefusal() const override;
    QWidget *createHtmlView(const QByteArray &page, const QUrl &pageUrl, const QColor &background, ViewerHost host,
                            QWidget *parent) override;
    QWidget *createPdfView(const QByteArray &data, const QColor &background, QWidget *parent) override;
    QWidget *createBriefingView(const QUrl &url, const QColor &background, std::chrono::milliseconds loadTimeout,
                                ViewerHost host, QWidget *parent) override;
};

} // namespace brevanto
