#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <optional>

namespace brevanto {

// The waiting point of a sign-in that is away in the browser: it ends once, either with the
// address the browser came back with or because the user cancelled. Whatever comes later is
// ignored.
class BrowserRedirectWait : public QObject {
    Q_OBJECT

public:
    explicit BrowserRedirectWait(QObject *parent = nullptr);

    void deliver(const QUrl &url);
    void cancel();
    bool isSettled() const { return m_settled; }

    // The address, or nullopt when the user cancelled.
    QCoro::Task<std::optional<QUrl>> wait();

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    std::optional<QUrl> m_url;
};

} // namespace brevanto
