#pragma once

#include "files/ViewerHost.h"

#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace brevanto {

// A workspace HTML page in a web view of its own. The view runs in an off-the-record profile
// that lets nothing but "env-file" and inline data load, so a page can show workspace files but
// never send them anywhere.
class HtmlPageView : public QWidget {
    Q_OBJECT
public:
    HtmlPageView(const QByteArray &page, const QUrl &pageUrl, const QColor &background, ViewerHost host,
                 QWidget *parent = nullptr);
    ~HtmlPageView() override;

private:
    QWebEngineProfile *m_profile;
    QWebEngineView *m_view;
};

} // namespace brevanto
