#pragma once

#include <QWebEnginePage>

#include <functional>

namespace brevanto {

// A page whose clicked links are handed to the application's opener and never followed inside;
// every other navigation (the first load, redirects, scripts) stays in the page.
class OutsideLinkPage : public QWebEnginePage {
    Q_OBJECT
public:
    OutsideLinkPage(QWebEngineProfile *profile, std::function<void(const QUrl &)> openLink, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    std::function<void(const QUrl &)> m_openLink;
};

} // namespace brevanto
