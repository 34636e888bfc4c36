#pragma once

#include "platform/ui/Screen.h"

#include <chrono>
#include <functional>
#include <optional>

namespace brevanto {

// The day's briefing page in a sheet: the page in a web view of the viewer module, or a
// placeholder when there is no usable address. The page's own navigations stay inside; a clicked
// link opens in the browser and the sheet stays on the briefing. Where the module cannot show
// the page, the sheet says why.
class BriefingViewerSheet : public Screen {
    Q_OBJECT
public:
    BriefingViewerSheet(std::optional<QString> briefingUrl, std::optional<QString> briefingDate,
                        std::function<void()> close, QWidget *parent = nullptr);

    // The page's view; nullptr while the placeholder or the reason shows.
    QWidget *pageView() const { return m_view; }
    // Why the page is not shown, in the person's words; empty otherwise.
    const QString &unavailableMessage() const { return m_unavailable; }
    const std::optional<QString> &briefingDate() const { return m_date; }
    // The address shown, when it is usable: absolute http or https.
    static std::optional<QUrl> pageUrl(const std::optional<QString> &briefingUrl);
    // How long the page may take to load before it is stopped (60 seconds unless changed); the
    // web view then shows what it has.
    static void setLoadTimeout(std::chrono::milliseconds timeout);

private:
    std::optional<QString> m_date;
    QWidget *m_view = nullptr;
    QString m_unavailable;
};

} // namespace brevanto
