#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace brevanto {

class Banner;
class ComposerModel;
class FadeReveal;

// The composer's two banners, lying over the thread and the composer near the foot of `page`: a
// failure, and the out-of-tokens warning in front of it. Each slides in across the bottom edge.
class ThreadBanners : public QObject {
    Q_OBJECT
public:
    ThreadBanners(ComposerModel &composer, QWidget *page);

    Banner *errorBanner() const { return m_errorBanner; }
    // The banners stand clear above `composer` (a part of the page), however tall it grows.
    void keepAbove(QWidget *composer);
    Banner *outOfTokensBanner() const { return m_outOfTokensBanner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void place();
    void show(Banner *banner, bool shown, bool animated);
    FadeReveal *revealOf(Banner *banner) const;

    ComposerModel &m_composer;
    QWidget *m_page;
    QPointer<QWidget> m_composerWidget;
    Banner *m_errorBanner = nullptr;
    Banner *m_outOfTokensBanner = nullptr;
    FadeReveal *m_errorReveal = nullptr;
    FadeReveal *m_outOfTokensReveal = nullptr;
};

} // namespace brevanto
