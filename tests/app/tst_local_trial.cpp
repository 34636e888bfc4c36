// The whole client against real peers on this machine: the identity emulator that the test
// command starts and the service's stand-in, as the local trial runs them.
#include "app/AccountLink.h"
#include "app/NamePromptSheet.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ThreadsView.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "app/ToolbarMenuButton.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/RecordRow.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "thread_screen/WelcomeView.h"
#include "threads/ThreadsManager.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/brevantoApp.h"

#include "account/AuthManager.h"

#include "platform/ui/StyleSheet.h"
#include "rendering/RowTextView.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignedInWindow.h"
#include "StandinService.h"

#include "Screenshot.h"
#include "LongTexts.h"
#include "WholeText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QHostAddress>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>
#include <QMessageBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// The contrast ratio of two colours (1: the same, 21: black on white).
qreal contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const qreal c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const qreal x = luminance(a);
    const qreal y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How many pixels of the picture (every other one of every other row) stand out from its ground
// (its commonest colour) as readable text does, with a contrast of at least 4.5.
int readablePixels(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            ++counts[row[x] | 0xff000000u];
    }
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int readable = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrast(it.key(), ground) >= 4.5)
            readable += it.value();
    return readable;
}

// A local trial's identity emulator, started and stopped as ./dev run does it, with `buildDir` as
// the trial's build folder, keeping its accounts in `data`; `seed` seeds the shell's random numbers,
// from which the first port it tries is drawn.
class TrialEmulator {
public:
    TrialEmulator(const QString &buildDir, const QString &data, int seed)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("root=$0; build_dir=$1; RANDOM=$3; source \"$root/tools/emulator/emulator.bash\"\n"
                                      "start_trial_emulator \"$2\"\n"
                                      "echo \"host $FIREBASE_AUTH_EMULATOR_HOST\"\n"
                                      "read -r _ || true\n"
                                      "stop_emulator\n"),
                       QStringLiteral(BREVANTO_SOURCE_DIR), buildDir, data, QString::number(seed)});
    }
    ~TrialEmulator() { stop(); }

    // Where it listens, once it has started; empty until then.
    QString host()
    {
        output += process.readAllStandardOutput();
        const qsizetype at = output.indexOf("host ");
        const qsizetype end = output.indexOf('\n', at);
        return at >= 0 && end > at ? QString::fromUtf8(output.mid(at + 5, end - at - 5)) : QString();
    }
    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    // Ends the trial as closing it does: the emulator writes its accounts out.
    bool stop()
    {
        if (process.state() == QProcess::NotRunning)
            return process.exitCode() == 0;
        process.closeWriteChannel();
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

private:
    QProcess process;
    QByteArray output;
};

// Sends `body` to the identity service's REST method `method` at `host`; the answer's status.
int identityCall(const QString &host, const QString &method, const QJsonObject &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:%2?key=demo-api-key")
                                     .arg(host, method)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        (void)brevanto::test::waitForSignal(finished);
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QJsonObject credentials(const QString &email)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("secret123")},
            {QStringLiteral("returnSecureToken"), true}};
}

using test::prose;

} // namespace

class LocalTrialTest : public QObject {
    Q_OBJECT

    // Signs a new account in through the window, past the first-run screens, and opens the thread
    // list beside the sidebar.
    void signInAndOpenTheList(brevantoApp &app, const QString &email, ThreadsView *&list)
    {
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(app, email, main);
        QVERIFY(main);
        QWidget *window = app.scene()->window();
        auto *screen = main->findChild<VorlixView *>();
        QVERIFY(screen);
        screen->model().navigation().selectDestination(SidebarDestination::threads);
        QTRY_VERIFY((list = window->findChild<ThreadsView *>()) && list->isVisible());
        QTRY_VERIFY(!ThreadsManager::shared().isLoading());
    }

    // A key as the person presses it: to whatever has the keyboard in the window.
    static void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == window ? focused : window, key, modifiers);
    }

    // The row of the sidebar or panel titled `title` under `root`.
    static ProfileMenuItemLabel *menuItem(QWidget *root, const QString &title)
    {
        for (ProfileMenuItemLabel *item : root->findChildren<ProfileMenuItemLabel *>())
            if (item->text() == title && item->isVisible())
                return item;
        return nullptr;
    }

    static QAbstractButton *toolbarButton(brevantoApp &app, const QString &identifier)
    {
        return qobject_cast<QAbstractButton *>(app.scene()->toolbar()->itemWidget(identifier));
    }

    // Signs a new account in, makes one thread, and narrows the window to the compact layout.
    VorlixView *signInCompact(brevantoApp &app, const QString &email)
    {
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(app, email, main);
        if (!main)
            return nullptr;
        test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                          QStringLiteral("Line one\nline two")));
        QMainWindow *window = app.scene()->window();
        window->resize(600, 800);
        window->activateWindow();
        auto *screen = main->findChild<VorlixView *>();
        [&] { QTRY_VERIFY(screen && screen->profileButton()->isVisible()); }();
        return screen;
    }

    // Opens the panel with the toolbar's sidebar button and picks `section` in it.
    ProfileMenuView *openSection(brevantoApp &app, VorlixView *screen, const QString &section)
    {
        if (!screen->profileMenu())
            toolbarButton(app, QStringLiteral("sidebarToggle"))->click();
        [&] { QTRY_VERIFY(screen->profileMenu()); }();
        auto *panel = qobject_cast<ProfileMenuView *>(screen->profileMenu());
        if (!panel)
            return nullptr;
        ProfileMenuItemLabel *item = nullptr;
        [&] { QTRY_VERIFY((item = menuItem(panel, section))); }();
        if (!item)
            return nullptr;
        QTest::mouseClick(item, Qt::LeftButton);
        [&] { QTRY_COMPARE(panel->stack()->depth(), 2); }();
        return panel;
    }

    // The person's message `id` in `list`, brought into view: its text has every line it needs
    // where it is painted, inside its row, and its end is on screen.
    static void expectWholeMessage(MessageListView *list, const QString &id, const QString &where)
    {
        list->scrollToBottom(id);
        QCoreApplication::processEvents();
        QWidget *row = list->rowWidget(id);
        MessageBubble *bubble = list->bubble(id);
        QVERIFY2(row && bubble && bubble->userText(), qPrintable(where));
        const QString cut = test::cutOffPart(row);
        QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": ") + cut));
        QWidget *text = bubble->userText();
        const QRect shown = QRect(text->mapTo(list->viewport(), QPoint(0, 0)), text->size());
        QVERIFY2(shown.bottom() < list->viewport()->height(), qPrintable(where));
    }

private Q_SLOTS:
    void newcomerSignsInAndReachesTheMainWindow()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));

        // The account exists already (made without the verification mail, which other tests
        // of the shared emulator count); the sign-in screen's e-mail sign-in follows.
        test::IdentityEmulator::createAccount(QStringLiteral("newcomer@example.com"), QStringLiteral("secret123"));
        test::await(AuthManager::shared().signIn(QStringLiteral("newcomer@example.com"), QStringLiteral("secret123")));
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Main));
        // The key exchange with the stand-in may finish after the window has switched.
        QTRY_VERIFY2(AuthManager::shared().apiKey().value_or(QString()).startsWith(QLatin1String("sk-standin-")),
                     qPrintable(AuthManager::shared().apiKeyError().value_or(QStringLiteral("no key yet"))));
        auto *main = qobject_cast<MainAppView *>(app.rootContent()->current());
        QVERIFY(main);
        QVERIFY2(main->onboardingCover(), "a first run starts with onboarding");
        main->onboardingCover()->dismiss();
        // The sign-in goes on to fetch the billing figures; the test ends once that is done,
        // not with requests still on the wire when the process ends.
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // Two accounts in the local trial: each sees only its own threads, and nothing of the first
    // (its opened thread's title, the toolbar) stands over the second. With
    // BREVANTO_SCREENSHOT_DIR set, the sign-in screen, the thread list and an opened thread are
    // saved there.
    void twoAccountsSeeOnlyTheirOwnThreads()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QVERIFY(app.scene()->toolbar()->isHidden());
        test::keepScreenshot(window, QStringLiteral("sign-in"));

        ThreadsView *list = nullptr;
        signInAndOpenTheList(app, QStringLiteral("ada@example.com"), list);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(list->model().content() == ThreadListModel::Content::empty);
        test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                          QStringLiteral("Ada's plan")));
        list->model().reload();
        QTRY_COMPARE(list->rows().size(), 1);
        QCOMPARE(list->rows().first()->titleText(), QStringLiteral("Ada's plan"));
        // One title over the list: the toolbar's.
        QVERIFY(!list->isOwnBarShown());
        test::keepScreenshot(window, QStringLiteral("thread-list"));

        QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_VERIFY(app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        QCOMPARE(app.scene()->toolbarModel().title(WindowToolbarModel::Record::thread), QStringLiteral("Ada's plan"));
        QTRY_VERIFY(qobject_cast<VorlixView *>(list->stack()->top()));
        auto *opened = qobject_cast<VorlixView *>(list->stack()->top());
        QTRY_VERIFY(opened->isVisible());
        QVERIFY2(!opened->headerBar()->isVisible(), "the toolbar already shows the thread's title");
        test::keepScreenshot(window, QStringLiteral("open-thread"));

        // The next account starts clean: the toolbar forgot the thread, the list shows none.
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QVERIFY(app.scene()->toolbar()->isHidden());
        QVERIFY(!app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        ThreadsView *second = nullptr;
        signInAndOpenTheList(app, QStringLiteral("bob@example.com"), second);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!app.scene()->toolbar()->isHidden());
        QTRY_VERIFY(!ThreadsManager::shared().isLoading());
        QCOMPARE(second->model().content(), ThreadListModel::Content::empty);
        QVERIFY(!app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // The window narrows to the compact layout and widens again: the section goes with it into the
    // profile panel and back into the split, the toolbar naming it all along; its search field and
    // the list it filters agree; and a section of the profile panel has a way back.
    void compactAndBack()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1200, 800);
        ThreadsView *list = nullptr;
        signInAndOpenTheList(app, QStringLiteral("cora@example.com"), list);
        if (QTest::currentTestFailed())
            return;
        WindowToolbarModel &toolbar = app.scene()->toolbarModel();
        QCOMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        QLineEdit *search = nullptr;
        QTRY_VERIFY((search = app.scene()->toolbar()->findChild<QLineEdit *>()) && search->isVisible());
        QTest::keyClicks(search, "plan");
        QTRY_COMPARE(list->model().searchText(), QStringLiteral("plan"));

        auto *main = qobject_cast<MainAppView *>(app.rootContent()->current());
        auto *screen = main->findChild<VorlixView *>();
        const auto panel = [screen] { return qobject_cast<ProfileMenuView *>(screen->profileMenu()); };
        window->resize(600, 800);
        QTRY_VERIFY(panel() && panel()->isVisible());
        QCOMPARE(panel()->findChild<ThreadsView *>(), list);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        QCOMPARE(search->text(), list->model().searchText());
        window->resize(1200, 800);
        QTRY_VERIFY(!panel());
        QCOMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY((search = app.scene()->toolbar()->findChild<QLineEdit *>()) && search->isVisible());
        QCOMPARE(search->text(), list->model().searchText());

        // Compact: the carried list's back leads to the panel's menu; its Environments section,
        // and Back out of it.
        window->resize(600, 800);
        QTRY_VERIFY(panel() && panel()->isVisible());
        QTRY_COMPARE(panel()->stack()->depth(), 2);
        auto *back = panel()->stack()->top()->findChild<QToolButton *>(QStringLiteral("sectionBack"));
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(panel()->stack()->depth(), 1);
        QTRY_COMPARE(toolbar.currentDetailView(), QString());
        ProfileMenuItemLabel *environments = nullptr;
        for (ProfileMenuItemLabel *item : panel()->findChildren<ProfileMenuItemLabel *>())
            if (item->text() == QStringLiteral("Environments"))
                environments = item;
        QVERIFY(environments);
        QTRY_VERIFY(environments->isVisible());
        QTest::mouseClick(environments, Qt::LeftButton);
        QTRY_COMPARE(panel()->stack()->depth(), 2);
        back = panel()->stack()->top()->findChild<QToolButton *>(QStringLiteral("sectionBack"));
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(panel()->stack()->depth(), 1);

        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // The daily briefing: "Read" on the welcome card opens the stand-in's page (which sets no
    // colours of its own) on the briefing sheet, and its text paints readable on the sheet's
    // ground, not black on black.
    void briefingReadsOnItsSheet()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        app.scene()->window()->resize(1200, 800);
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        test::IdentityEmulator::createAccount(QStringLiteral("dana@example.com"), test::SignInFixture::password());
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(app, QStringLiteral("dana@example.com"), main);
        QVERIFY(main);
        WelcomeView *welcome = nullptr;
        QTRY_VERIFY((welcome = main->findChild<WelcomeView *>()) && welcome->isVisible());
        CapsuleButton *read = nullptr;
        for (CapsuleButton *button : welcome->briefingCard()->findChildren<CapsuleButton *>())
            if (button->text() == QStringLiteral("Read"))
                read = button;
        QVERIFY(read);
        // The card comes in once the stand-in has named today's briefing.
        QTRY_VERIFY(read->isVisible() && !welcome->briefingCard()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(read, Qt::LeftButton);
        // The sheet that holds the briefing's page (a web view, found by its class's name: this
        // test does not link the engine).
        Sheet *sheet = nullptr;
        QWidget *page = nullptr;
        const auto findPage = [&] {
            for (Sheet *shown : app.scene()->window()->findChildren<Sheet *>())
                for (QWidget *widget : shown->findChildren<QWidget *>())
                    if (shown->isVisible() && widget->inherits("QWebEngineView")) {
                        sheet = shown;
                        page = widget;
                    }
            return page != nullptr;
        };
        QTRY_VERIFY2(findPage(), "the sheet shows the briefing's page");
        // The page paints a heading and a line of text: a good many pixels stand out from the
        // ground as readable text does.
        QTRY_VERIFY(readablePixels(page->grab().toImage()) > 100);
        test::keepScreenshot(app.scene()->window(), QStringLiteral("briefing"));

        sheet->dismiss();
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // A compact window has a way back from every screen, and Escape and Alt+Left take it: a thread
    // opened from the panel's list, the list, the panel. The toolbar's sidebar and new-chat buttons
    // work there too, and the remaining tokens show once.
    void compactWindowWaysBack()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1200, 800);
        VorlixView *screen = signInCompact(app, QStringLiteral("dora@example.com"));
        QVERIFY(screen);
        WindowToolbarModel &toolbar = app.scene()->toolbarModel();

        // The count of tokens: the toolbar's badge, not a second one in the header.
        QTRY_VERIFY(app.scene()->toolbar()->itemWidget(QStringLiteral("ctBadge"))->isVisible());
        QWidget *header = screen->headerBar();
        QVERIFY(header && header->isVisible());
        QWidget *tokens = nullptr;
        for (QWidget *widget : header->findChildren<QWidget *>())
            if (widget->accessibleName().startsWith(QStringLiteral("Remaining tokens")))
                tokens = widget;
        QVERIFY(tokens);
        QVERIFY(!tokens->isVisible());

        // The toolbar's sidebar button opens and closes the panel.
        toolbarButton(app, QStringLiteral("sidebarToggle"))->click();
        QTRY_VERIFY(screen->profileMenu());
        toolbarButton(app, QStringLiteral("sidebarToggle"))->click();
        QTRY_VERIFY(!screen->profileMenu());

        ProfileMenuView *panel = openSection(app, screen, QStringLiteral("Threads"));
        QVERIFY(panel);
        QTRY_COMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        ThreadsView *list = nullptr;
        QTRY_VERIFY((list = panel->stack()->top()->findChild<ThreadsView *>()) && list->isVisible());
        QTRY_COMPARE(list->rows().size(), 1);
        test::keepScreenshot(window, QStringLiteral("compact-thread-list"));

        // Back from an opened thread: by Escape, by Alt+Left, and by the toolbar's own button.
        const auto openThread = [&] {
            QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
            QTRY_VERIFY(toolbar.isShowing(WindowToolbarModel::Record::thread));
            QTRY_VERIFY(qobject_cast<VorlixView *>(list->stack()->top())
                        && list->stack()->top()->isVisible());
            QTRY_VERIFY(toolbarButton(app, QStringLiteral("threadBack"))
                        && toolbarButton(app, QStringLiteral("threadBack"))->isVisible());
        };
        const std::vector<std::function<void()>> ways = {
            [&] { press(window, Qt::Key_Escape); },
            [&] { press(window, Qt::Key_Left, Qt::AltModifier); },
            [&] { toolbarButton(app, QStringLiteral("threadBack"))->click(); },
        };
        for (const auto &goBack : ways) {
            openThread();
            if (QTest::currentTestFailed())
                return;
            goBack();
            QTRY_COMPARE(list->stack()->depth(), 1);
            QTRY_VERIFY(!toolbar.isShowing(WindowToolbarModel::Record::thread));
            QCOMPARE(panel->stack()->depth(), 2);
        }
        test::keepScreenshot(window, QStringLiteral("compact-thread-back"));

        // New Chat from an opened thread: the panel goes, the composer shows.
        openThread();
        toolbarButton(app, QStringLiteral("newChat"))->click();
        QTRY_VERIFY(!screen->profileMenu());
        QTRY_COMPARE(toolbar.currentDetailView(), QString());
        QTRY_VERIFY(screen->taskInput()->isVisible());

        // Escape leaves the list for the panel's menu, and the menu for the composer.
        panel = openSection(app, screen, QStringLiteral("Threads"));
        QVERIFY(panel);
        QTRY_COMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        press(window, Qt::Key_Escape);
        QTRY_COMPARE(panel->stack()->depth(), 1);
        QTRY_COMPARE(toolbar.currentDetailView(), QString());
        press(window, Qt::Key_Escape);
        QTRY_VERIFY(!screen->profileMenu());

        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // What the wide window offers on a screen is there in the compact one, in the toolbar: the
    // file browser's environment switch, "…" menu and search; an environment's Edit and Delete.
    void compactWindowOffersWhatTheWideOneDoes()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1200, 800);
        VorlixView *screen = signInCompact(app, QStringLiteral("emil@example.com"));
        QVERIFY(screen);
        WindowToolbarModel &toolbar = app.scene()->toolbarModel();

        ProfileMenuView *panel = openSection(app, screen, QStringLiteral("Files"));
        QVERIFY(panel);
        QTRY_COMPARE(toolbar.currentDetailView(), QStringLiteral("files"));
        QToolButton *environment = nullptr;
        QTRY_VERIFY((environment = qobject_cast<QToolButton *>(
                         app.scene()->toolbar()->itemWidget(QStringLiteral("detailTitle"))))
                    && environment->isVisible());
        QTRY_COMPARE(environment->text(), QStringLiteral("Sandbox"));
        auto *more = qobject_cast<ToolbarMenuButton *>(app.scene()->toolbar()->itemWidget(QStringLiteral("detailMenu")));
        QVERIFY(more && more->isVisible());
        QStringList choices;
        for (QAction *action : more->popupMenu()->actions())
            choices << action->text();
        for (const char *choice : {"Change Environment", "New Folder", "Upload Photo", "Upload File", "Select", "Refresh"})
            QVERIFY2(choices.contains(QLatin1String(choice)), choice);
        auto *search = qobject_cast<QLineEdit *>(app.scene()->toolbar()->itemWidget(QStringLiteral("detailSearch")));
        QVERIFY(search && search->isVisible());
        // The search filters the browser in the panel.
        auto *files = panel->stack()->top()->findChild<FilesView *>();
        QVERIFY(files);
        QTest::keyClicks(search, "zz");
        QTRY_COMPARE(files->model().tree().searchText(), QStringLiteral("zz"));
        // The switch opens the environment picker over the browser.
        QTest::mouseClick(environment, Qt::LeftButton);
        Sheet *picker = nullptr;
        QTRY_VERIFY((picker = window->findChild<Sheet *>()) && picker->isVisible());
        test::keepScreenshot(window, QStringLiteral("compact-files-picker"));
        picker->dismiss();
        QTRY_VERIFY(!window->findChild<Sheet *>() || !window->findChild<Sheet *>()->isVisible());
        test::keepScreenshot(window, QStringLiteral("compact-files"));
        press(window, Qt::Key_Escape);
        QTRY_COMPARE(panel->stack()->depth(), 1);

        // An environment's detail: its options in the toolbar, with Edit and Delete.
        panel = openSection(app, screen, QStringLiteral("Environments"));
        QVERIFY(panel);
        auto *environments = panel->stack()->top()->findChild<ListScreen *>();
        QVERIFY(environments);
        QTRY_VERIFY(!environments->rows().isEmpty() && environments->rows().first()->isVisible());
        QTest::mouseClick(environments->rows().first(), Qt::LeftButton);
        QTRY_VERIFY(toolbar.isShowing(WindowToolbarModel::Record::environment));
        QAbstractButton *options = nullptr;
        QTRY_VERIFY((options = toolbarButton(app, QStringLiteral("environmentMenu"))) && options->isVisible());
        // One way back on show: the toolbar's, not a second one of the panel under it.
        auto *panelBack = panel->stack()->top()->findChild<QToolButton *>(QStringLiteral("sectionBack"));
        QVERIFY(panelBack);
        QTRY_VERIFY(!panelBack->isVisible());
        options->click();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = window->findChild<QMessageBox *>()) && box->isVisible());
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        QVERIFY2(buttons.contains(QStringLiteral("Edit")) && buttons.contains(QStringLiteral("Delete")),
                 qPrintable(buttons.join(u',')));
        test::keepScreenshot(window, QStringLiteral("compact-environment-options"));
        // Escape closes the dialog only; the next one leaves the detail.
        press(box, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<QMessageBox *>() || !window->findChild<QMessageBox *>()->isVisible());
        QVERIFY(toolbar.isShowing(WindowToolbarModel::Record::environment));
        // Edit: the editor's Cancel and Save are the toolbar's; Cancel returns to the detail.
        options->click();
        QTRY_VERIFY((box = window->findChild<QMessageBox *>()) && box->isVisible());
        QAbstractButton *edit = nullptr;
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QStringLiteral("Edit"))
                edit = button;
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY(toolbar.isShowingEnvironmentEdit());
        QAbstractButton *cancel = nullptr;
        QTRY_VERIFY((cancel = toolbarButton(app, QStringLiteral("environmentEditCancel"))) && cancel->isVisible());
        QVERIFY(toolbarButton(app, QStringLiteral("environmentEditSave"))
                && toolbarButton(app, QStringLiteral("environmentEditSave"))->isVisible());
        test::keepScreenshot(window, QStringLiteral("compact-environment-editor"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!toolbar.isShowingEnvironmentEdit());
        QTRY_VERIFY(toolbar.isShowing(WindowToolbarModel::Record::environment));
        QTRY_VERIFY(toolbarButton(app, QStringLiteral("environmentBack"))
                    && toolbarButton(app, QStringLiteral("environmentBack"))->isVisible());
        press(window, Qt::Key_Escape);
        QTRY_VERIFY(!toolbar.isShowing(WindowToolbarModel::Record::environment));
        QCOMPARE(panel->stack()->depth(), 2);
        QTRY_VERIFY(panelBack->isVisible());

        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // Each section's name and "…" show once: in the toolbar, on a wide window and in the compact
    // window's panel alike.
    void sectionTitlesShowOnce_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("compact");
        const QList<QPair<QString, QString>> sections = {
            {"Threads", "All Threads"}, {"Planned Tasks", "Planned Tasks"}, {"Agents", "Agents"},
            {"Environments", "Environments"}, {"Skills", "Skills"}, {"Integrations", "Integrations"},
            {"Settings", "Settings"}};
        for (bool compact : {false, true})
            for (const auto &[section, title] : sections)
                QTest::newRow(qPrintable(section + (compact ? QStringLiteral(", compact") : QStringLiteral(", wide"))))
                    << section << title << compact;
    }
    void sectionTitlesShowOnce()
    {
        QFETCH(QString, section);
        QFETCH(QString, title);
        QFETCH(bool, compact);
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1200, 800);
        VorlixView *screen = nullptr;
        QWidget *shown = nullptr;
        if (compact) {
            screen = signInCompact(app, QStringLiteral("fay@example.com"));
            QVERIFY(screen);
            ProfileMenuView *panel = openSection(app, screen, section);
            QVERIFY(panel);
            shown = panel->stack()->top();
        } else {
            test::IdentityEmulator::createAccount(QStringLiteral("fay@example.com"), test::SignInFixture::password());
            QPointer<MainAppView> main;
            test::SignedInWindow::signIn(app, QStringLiteral("fay@example.com"), main);
            QVERIFY(main);
            screen = main->findChild<VorlixView *>();
            ProfileMenuItemLabel *item = nullptr;
            QTRY_VERIFY((item = menuItem(screen->sidebarColumn(), section)));
            QTest::mouseClick(item, Qt::LeftButton);
            QTRY_VERIFY((shown = screen->destinationScreen()) && shown->isVisible());
        }
        QTRY_VERIFY(!app.scene()->toolbarModel().currentDetailView().isEmpty());
        // The toolbar names the section; nothing in the section names it again or has a "…".
        // (The toolbar shows an item it inserted once it has laid it out.)
        QLabel *toolbarTitle = nullptr;
        QTRY_VERIFY((toolbarTitle = qobject_cast<QLabel *>(app.scene()->toolbar()->itemWidget(QStringLiteral("detailTitle"))))
                    && toolbarTitle->isVisible());
        for (QLabel *label : shown->findChildren<QLabel *>())
            QVERIFY2(!label->isVisible() || (label->text() != title && label->text() != toolbarTitle->text().trimmed()),
                     qPrintable(label->text()));
        for (MenuButton *button : shown->findChildren<MenuButton *>())
            QVERIFY2(!button->isVisible(), qPrintable(button->accessibleName()));
        test::keepScreenshot(window, QStringLiteral("title-") + section + (compact ? QStringLiteral("-compact") : QString()));

        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // Two local trials on one machine at the same time, each with its own data folder (another
    // checkout, another build folder): each keeps its own account from one run to the next, also
    // the one that ends while the other still runs. Both begin at once from the same first port,
    // before either emulator listens: each must still get an emulator of its own.
    void twoTrialsAtOnceKeepTheirOwnAccounts()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList trials{QStringLiteral("first"), QStringLiteral("second")};
        const QStringList emails{QStringLiteral("ada@example.com"), QStringLiteral("bob@example.com")};
        std::vector<std::unique_ptr<TrialEmulator>> running;
        const int sameFirstPort = QRandomGenerator::global()->bounded(1, 30000);
        const auto start = [&] {
            for (const QString &trial : trials)
                running.push_back(std::make_unique<TrialEmulator>(folder.filePath(trial + QStringLiteral("-build")),
                                                                  folder.filePath(trial + QStringLiteral("-identity")),
                                                                  sameFirstPort));
            for (auto &emulator : running) {
                QTRY_VERIFY_WITH_TIMEOUT(!emulator->host().isEmpty() || !emulator->isRunning(), 120000);
                QVERIFY2(!emulator->host().isEmpty(), "the trial's emulator started");
            }
            QVERIFY2(running[0]->host() != running[1]->host(), qPrintable(running[0]->host()));
        };

        start();
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 2; ++i)
            QCOMPARE(identityCall(running[i]->host(), QStringLiteral("signUp"), credentials(emails[i])), 200);
        // The second ends first, while the first still runs.
        QVERIFY(running[1]->stop());
        QVERIFY(running[0]->stop());
        running.clear();

        start();
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(identityCall(running[i]->host(), QStringLiteral("signInWithPassword"), credentials(emails[i])), 200);
            QCOMPARE(identityCall(running[i]->host(), QStringLiteral("signInWithPassword"), credentials(emails[1 - i])), 400);
        }
    }

    // A person's own message shows whole at every width of the window: from one line to 6,000
    // characters and a pasted text of 100,000, as sent and as the thread list opens it again.
    void ownMessagesShowWholeAtEveryWidth()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1280, 800);
        const QString email = QStringLiteral("lena@example.com");
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(app, email, main);
        QVERIFY(main);
        auto *screen = main->findChild<VorlixView *>();
        QVERIFY(screen);
        QTRY_VERIFY(screen->model().selection().selectedEnvironmentId());
        QTRY_VERIFY(screen->model().welcome().showInputBar());
        ThreadsManager &threads = ThreadsManager::shared();

        const QStringList texts{QStringLiteral("Hi"), prose(110, "secondLine"), prose(1500, "end1500"),
                                prose(6000, "end6000"), prose(100000, "end100000")};
        MacInputTextView *input = screen->taskInput()->textView();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &text = texts.at(i);
            // Pasted, as a long text is.
            QGuiApplication::clipboard()->setText(text);
            input->setFocus();
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
            QTRY_COMPARE(screen->model().composer().taskInput().size(), text.size());
            QTest::keyClick(input, Qt::Key_Return);
            QTRY_VERIFY(threads.messages().size() == 2 * (i + 1) && !threads.isStreaming());
            // Sent: the input is empty again, and says what to type.
            QVERIFY(screen->taskInput()->placeholder()->isVisible());
            QVERIFY(input->viewport()->rect().contains(screen->taskInput()->placeholder()->geometry()));
        }
        QCOMPARE(threads.messages().size(), 2 * texts.size());
        QStringList sent;
        for (const ThreadMessage &message : threads.messages()) {
            if (message.role == u"user")
                sent.append(message.id);
        }
        const QString threadId = threads.currentThread()->id;
        for (const int width : {600, 700, 850, 1000, 1100, 1280, 1440, 1600}) {
            window->resize(width, 800);
            QTRY_VERIFY(screen->messageList()->isVisible());
            for (const QString &id : std::as_const(sent)) {
                expectWholeMessage(screen->messageList(), id, QStringLiteral("sent, %1 wide").arg(width));
                if (QTest::currentTestFailed())
                    return;
            }
        }
        test::keepScreenshot(window, QStringLiteral("long-message-1600"));

        // Opened again from the thread list beside the sidebar.
        window->resize(1280, 800);
        screen->model().navigation().selectDestination(SidebarDestination::threads);
        ThreadsView *list = nullptr;
        QTRY_VERIFY((list = window->findChild<ThreadsView *>()) && list->isVisible());
        QTRY_COMPARE(list->rows().size(), 1);
        QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
        VorlixView *opened = nullptr;
        QTRY_VERIFY((opened = qobject_cast<VorlixView *>(list->stack()->top())) && opened->isVisible());
        QTRY_VERIFY(!opened->model().timeline().isLoadingThread());
        QTRY_COMPARE(threads.messages().size(), 2 * texts.size());
        QCOMPARE(threads.currentThread()->id, threadId);
        QStringList stored;
        for (const ThreadMessage &message : threads.messages()) {
            if (message.role == u"user")
                stored.append(message.id);
        }
        QCOMPARE(threads.messages().at(8).content.size(), texts.last().size());
        for (const int width : {800, 1000, 1280, 1440, 1600}) {
            window->resize(width, 800);
            QTRY_VERIFY(opened->messageList()->isVisible());
            for (const QString &id : std::as_const(stored)) {
                expectWholeMessage(opened->messageList(), id, QStringLiteral("opened again, %1 wide").arg(width));
                if (QTest::currentTestFailed())
                    return;
            }
        }
        test::keepScreenshot(window, QStringLiteral("long-message-opened-1600"));
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    // Web pages need the contexts shared before the application exists, as the application does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    LocalTrialTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_trial.moc"
