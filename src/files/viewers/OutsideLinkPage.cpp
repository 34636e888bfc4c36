/*
 * Hands clicked links to a callback and leaves other navigations, such as the first load or a
 * redirect, to the base class.
 */
#include "OutsideLinkPage.h"

namespace brevanto {

OutsideLinkPage::OutsideLinkPage(QWebEngineProfile *profile, std::function<void(const QUrl &)> openLink,
                                 QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_openLink(std::move(openLink))
{
}

bool OutsideLinkPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        if (m_openLink)
            m_openLink(url);
        // Refused even without a callback, so a clicked link never replaces the page shown.
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace brevanto
