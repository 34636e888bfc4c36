#pragma once

#include <QObject>
#include <QPointer>

class QWebEngineView;

namespace brevanto {

// A web page keeps every key it is given, Escape too: with the keyboard in a briefing's or a
// previewed file's page, Escape closed nothing. Escape typed in `view`'s page goes on to what
// holds the view instead, as a key the page did not use: the sheet or preview around it closes,
// as it does with the keyboard anywhere else in it.
class EscapeLeavesThePage : public QObject {
    Q_OBJECT
public:
    static void watch(QWebEngineView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EscapeLeavesThePage(QWebEngineView *view);

    // Held as an object: the filter still sees the view's own events while it is being destroyed,
    // when it is no longer a web view.
    QPointer<QObject> m_view;
};

} // namespace brevanto
