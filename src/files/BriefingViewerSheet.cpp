/*
 * Builds a black sheet with a close button above one of three bodies: a placeholder without a
 * usable address, a reason when the viewer module cannot be had, or the module's page view. The
 * constructor decides once, in that order, so the module is not asked for until there is an
 * address to show.
 */
#include "BriefingViewerSheet.h"

#include "FileScreenParts.h"
#include "ViewerModule.h"
#include "ViewerModuleLoader.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// One value for all sheets, returned by reference so that setLoadTimeout() writes what the
// constructor reads.
std::chrono::milliseconds &loadTimeout()
{
    static std::chrono::milliseconds timeout = std::chrono::seconds(60);
    return timeout;
}

QLabel *label(const QString &text, const QFont &font, const QString &color)
{
    auto *l = new QLabel(text);
    // Left to guess, QLabel would render text that looks like HTML as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}

} // namespace

std::optional<QUrl> BriefingViewerSheet::pageUrl(const std::optional<QString> &briefingUrl)
{
    if (!briefingUrl || briefingUrl->trimmed().isEmpty())
        return std::nullopt;
    // Strict parsing rejects malformed text that Qt's tolerant default would try to repair. The
    // scheme test then refuses what parses but is no web address, such as a "file" URL or a
    // relative "briefing/today", whose scheme is empty. QUrl lowercases schemes, so "HTTPS"
    // passes.
    const QUrl url(*briefingUrl, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

BriefingViewerSheet::BriefingViewerSheet(std::optional<QString> briefingUrl, std::optional<QString> briefingDate,
                                         std::function<void()> close, QWidget *parent)
    : Screen(parent)
    , m_date(std::move(briefingDate))
{
    // The black Window colour is painted only because auto-fill is on; the page view below is
    // given the same black.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto *closeButton = new QToolButton(this);
    closeButton->setIcon(Icons::icon(QStringLiteral("xmark"), AppTheme::symbolSecondary(), 14));
    closeButton->setAutoRaise(true);
    closeButton->setAccessibleName(L("preview_close"));
    closeButton->setToolTip(L("briefing_close_hint"));
    closeButton->setAccessibleDescription(L("briefing_close_hint"));
    // The callback may be empty, and calling an empty std::function would throw.
    connect(closeButton, &QToolButton::clicked, this, [close] {
        if (close)
            close();
    });
    bar->addWidget(closeButton);
    bar->addStretch(1);
    layout->addLayout(bar);

    const std::optional<QUrl> url = pageUrl(briefingUrl);
    if (!url) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(40, 0, 40, 0);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(new IconView(QStringLiteral("newspaper"), 40, AppTheme::textTertiary()), 0, Qt::AlignHCenter);
        column->addWidget(label(L("briefing_none_title"), Fonts::system(16, QFont::Medium), QStringLiteral("white")), 0,
                          Qt::AlignHCenter);
        column->addWidget(label(L("briefing_none_message"), Fonts::system(14), QStringLiteral("rgba(255,255,255,0.6)")),
                          0, Qt::AlignHCenter);
        column->addStretch(1);
        layout->addLayout(column, 1);
        // m_view stays null and m_unavailable empty here, which tells this placeholder from a
        // module that could not be had.
        return;
    }
    // The second argument receives the reason, which the state view shows and unavailableMessage()
    // returns.
    ViewerModule *viewers = ViewerModuleLoader::moduleFor(ViewerModuleLoader::Use::web, &m_unavailable);
    if (!viewers) {
        layout->addWidget(fileScreenParts::stateView(QStringLiteral("exclamationmark.triangle"), 48,
                                                     AppTheme::warning(), L("viewer_unavailable_title"), 16,
                                                     m_unavailable, QString(), {}),
                          1);
        return;
    }
    ViewerHost host;
    host.openLink = [](const QUrl &link) { ExternalBrowser::open(link); };
    m_view = viewers->createBriefingView(*url, Qt::black, loadTimeout(), std::move(host), this);
    layout->addWidget(m_view, 1);
}

void BriefingViewerSheet::setLoadTimeout(std::chrono::milliseconds timeout)
{
    // Counts for sheets made afterwards; an existing page view was handed its value at creation.
    loadTimeout() = timeout;
}

} // namespace brevanto
