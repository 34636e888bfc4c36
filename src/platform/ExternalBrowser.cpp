/*
 * Checks an address against the allowed schemes before passing it to the replacement opener or to
 * Qt, so a replacement never sees a refused one either.
 */
#include "ExternalBrowser.h"

#include <QDesktopServices>

namespace brevanto {

namespace {
ExternalBrowser::Opener &opener()
{
    static ExternalBrowser::Opener o;
    return o;
}
} // namespace

bool ExternalBrowser::isAllowed(const QUrl &url)
{
    // QUrl keeps schemes in lower case, so HTTP matches as well.
    const QString scheme = url.scheme();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto"));
}

bool ExternalBrowser::open(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    if (const auto &o = opener())
        return o(url);
    return QDesktopServices::openUrl(url);
}

void ExternalBrowser::setOpener(Opener o)
{
    opener() = std::move(o);
}

} // namespace brevanto
