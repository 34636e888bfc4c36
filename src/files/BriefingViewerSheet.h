#pragma once

#include "platform/ui/Screen.h"

#include <chrono>
#include <functional>
#include <optional>

class QWebEngineView;

namespace brevanto {

// The day's briefing page in a sheet: the page in a web view of its own, or a placeholder when
// there is no usable address. The page's own navigations stay inside; a clicked link opens in
// the browser and the sheet stays on the briefing.
class BriefingViewerSheet : public Screen {
    Q_OBJECT
public:
    BriefingViewerSheet(std::optional<QString> briefingUrl, std::optional<QString> briefingDate,
                        std::function<void()> close, QWidget *parent = nullptr);

    // The page's view; nullptr while the placeholder shows.
    QWebEngineView *webView() const { return m_view; }
    const std::optional<QString> &briefingDate() const { return m_date; }
    // The address shown, when it is usable: absolute http or https.
    static std::optional<QUrl> pageUrl(const std::optional<QString> &briefingUrl);
    // How long the page may take to load before it is stopped (60 seconds unless changed); the
    // web view then shows what it has.
    static void setLoadTimeout(std::chrono::milliseconds timeout);

private:
    std::optional<QString> m_date;
    QWebEngineView *m_view = nullptr;
};

} // namespace brevanto
