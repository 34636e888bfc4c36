#pragma once

#include "AccountLink.h"
#include "AppDelegate.h"
#include "RootView.h"

#include "app/state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QMainWindow;

#include <functional>
#include <memory>

namespace brevanto {

class SceneDelegate;
class SingleInstance;

// The application: launch, the one window with its root content, and the routing of every URL
// the system opens in the application.
class brevantoApp : public QObject {
    Q_OBJECT
public:
    // The app group whose shared defaults and container the deep link reads.
    static inline const QString appGroupId = QStringLiteral("group.Falkreth.brevanto");

    brevantoApp(AccountLink account, AppDelegate::Hooks delegateHooks, QObject *parent = nullptr);
    ~brevantoApp() override;

    // Launch, connect the window, build its content and show it. `window`: one StartWindow made
    // (and possibly showed) already; else the scene makes it.
    void start(QMainWindow *window = nullptr);

    AppDelegate &delegate() { return m_delegate; }
    SceneDelegate *scene() const { return m_scene.get(); }
    // Made by the first content build; null before start().
    AppState *appState() const { return m_appState; }
    RootView *rootContent() const { return m_root; }

    // Every URL opened in the application: "brevanto" links (scheme compared as written) go to the
    // deep link, everything else to the browser sign-in waiting for its answer.
    void handleOpenURL(const QString &urlText);
    void handleDeepLink(const QString &urlText);
    void setOtherUrlHandler(std::function<bool(const QUrl &)> handler) { m_otherUrlHandler = std::move(handler); }
    // Who readies an environment a deep link names; the environments store unless replaced.
    void setEnvironmentStarter(std::function<void(const QString &)> starter) { m_startEnvironment = std::move(starter); }

    // A later launch's links reach this instance through `instance`: each is opened here, and the
    // window comes to the front.
    void listenForHandOvers(SingleInstance &instance);
    void takeHandOver(const QStringList &urls);

    // Every change of the application's state after the first: becoming active clears the badge.
    void scenePhaseActiveHandler(Qt::ApplicationState state);

private:
    void buildContent();

    AccountLink m_account;
    AppDelegate m_delegate;
    std::unique_ptr<SceneDelegate> m_scene;
    QPointer<AppState> m_appState;
    QPointer<RootView> m_root;
    std::function<bool(const QUrl &)> m_otherUrlHandler = [](const QUrl &) { return false; };
    std::function<void(const QString &)> m_startEnvironment;
};

} // namespace brevanto
