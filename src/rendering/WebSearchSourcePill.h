#pragma once

#include "rendering/ClickableRow.h"
#include "rendering/WebSearchOutput.h"

#include <QCoroTask>
#include <QUrl>

class QLabel;

namespace brevanto {

class IconView;
class StyledTextView;

// One source of a web-search step as a small capsule link: its favicon (a globe until the icon
// arrives, and for good when it cannot) and its title. Opening goes through the browser opener,
// by a click or by Space or Return with the keyboard on it.
class WebSearchSourcePill : public ClickableRow {
    Q_OBJECT
public:
    explicit WebSearchSourcePill(const WebSearchResult &source, QWidget *parent = nullptr);

    const WebSearchResult &source() const { return m_source; }
    // Where a click goes: the source's address, or "about:blank" when it is none.
    QUrl destination() const;
    bool showsFavicon() const { return m_showsFavicon; }
    QString shownTitle() const;

    // Opens the destination; false when the opener refused it.
    bool activate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadFavicon(QUrl address);

    WebSearchResult m_source;
    IconView *m_globe = nullptr;
    QLabel *m_favicon = nullptr;
    StyledTextView *m_title = nullptr;
    bool m_showsFavicon = false;
};

} // namespace brevanto
