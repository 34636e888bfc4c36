#pragma once

#include "files/ViewerHost.h"

#include <QWidget>

#include <chrono>

class QWebEngineView;

namespace brevanto {

// The briefing's web page: its own navigations stay inside, a clicked link leaves through the
// host, and a load that outlasts its time-out is stopped. Off the record, so the briefing leaves
// nothing behind on disk.
class BriefingPageView : public QWidget {
    Q_OBJECT
public:
    BriefingPageView(const QUrl &url, const QColor &background, std::chrono::milliseconds loadTimeout,
                     ViewerHost host, QWidget *parent = nullptr);
    ~BriefingPageView() override;

private:
    QWebEngineView *m_view;
};

} // namespace brevanto
