#include "BriefingViewerSheet.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace brevanto {

namespace {

std::chrono::milliseconds &loadTimeout()
{
    static std::chrono::milliseconds timeout = std::chrono::seconds(60);
    return timeout;
}

class BriefingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            ExternalBrowser::open(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

QLabel *label(const QString &text, const QFont &font, const QString &color)
{
    auto *l = new QLabel(text);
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
        return;
    }
    m_view = new QWebEngineView(this);
    // Off the record: the briefing leaves nothing behind on disk. Made after the view, so the
    // view and its page are gone before the profile goes.
    auto *profile = new QWebEngineProfile(this);
    auto *page = new BriefingPage(profile, m_view);
    page->setBackgroundColor(Qt::black);
    m_view->setPage(page);
    layout->addWidget(m_view, 1);
    auto *timeout = new QTimer(page);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, page, [page] { page->triggerAction(QWebEnginePage::Stop); });
    connect(page, &QWebEnginePage::loadFinished, timeout, &QTimer::stop);
    page->load(*url);
    timeout->start(loadTimeout());
}

void BriefingViewerSheet::setLoadTimeout(std::chrono::milliseconds timeout)
{
    loadTimeout() = timeout;
}

} // namespace brevanto
