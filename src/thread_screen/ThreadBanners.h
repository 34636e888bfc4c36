#pragma once

#include <QObject>

class QWidget;

namespace brevanto {

class Banner;
class ComposerModel;

// The composer's two banners, lying over the thread and the composer near the foot of `page`: a
// failure, and the out-of-tokens warning in front of it. Each slides in across the bottom edge.
class ThreadBanners : public QObject {
    Q_OBJECT
public:
    ThreadBanners(ComposerModel &composer, QWidget *page);

    Banner *errorBanner() const { return m_errorBanner; }
    Banner *outOfTokensBanner() const { return m_outOfTokensBanner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void place();
    void show(Banner *banner, bool shown, bool animated);

    ComposerModel &m_composer;
    QWidget *m_page;
    Banner *m_errorBanner = nullptr;
    Banner *m_outOfTokensBanner = nullptr;
    bool m_errorShown = false;
    bool m_outOfTokensShown = false;
};

} // namespace brevanto
