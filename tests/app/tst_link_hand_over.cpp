// A link opened while the client already runs: a second launch of the executable hands it to the
// running window, which takes the file into a new task's composer and comes to the front. The
// whole client against the identity emulator and the service's stand-in, the second launch a real
// process, the keys pressed on the window as a person presses them.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"
#include "app/MainAppView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadsView.h"
#include "platform/Catalog.h"
#include "platform/SingleInstance.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/ComposerView.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/NavigationModel.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "IdentityEmulator.h"
#include "LaunchWithLink.h"
#include "Screenshot.h"
#include "SignedInWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

const QString email = QStringLiteral("handover@example.com");

QString describeFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("nothing");
    return QString::fromLatin1(focused->metaObject()->className()) + QStringLiteral(" \"")
        + focused->accessibleName() + QStringLiteral("\"");
}

} // namespace

class LinkHandOverTest : public QObject {
    Q_OBJECT

    std::unique_ptr<brevantoApp> app;
    QTemporaryDir runtime;
    std::unique_ptr<SingleInstance> instance;
    QPointer<MainAppView> main;

    QMainWindow *window() const { return app->scene()->window(); }

    // A later launch of the executable with `link`, as the desktop starts it: it finds the running
    // instance, hands the link over and ends.
    void launchAgainWith(const QString &link)
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(BREVANTO_APP_DIR "/brevanto"), {link});
        QVERIFY(second.waitForStarted());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        test::IdentityEmulator::wipeAccounts();
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        app = std::make_unique<brevantoApp>(AccountLink::fromStores(), AppDelegate::storeHooks());
        app->start();
        // As the launch does: this instance listens for the later ones.
        instance = std::make_unique<SingleInstance>(runtime.filePath(QStringLiteral("brevanto.sock")));
        QVERIFY(instance->claimOrHandOver({}));
        app->listenForHandOvers(*instance);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        test::SignedInWindow::signIn(*app, email, main);
    }

    // The other program opened the link while it was in front; the person had left the window on
    // its new task, or in the thread list of its sidebar. The file joins the composer, the window
    // comes to the front with the keyboard in the composer's text box, and the next Return (the
    // composer still empty) sends nothing and removes nothing: the file handed over stays.
    void aHandedFileStaysThroughTheNextReturn_data()
    {
        QTest::addColumn<QString>("leftIn");
        QTest::newRow("the new task") << "new task";
        QTest::newRow("the thread list") << "thread list";
    }
    void aHandedFileStaysThroughTheNextReturn()
    {
        QFETCH(QString, leftIn);
        QVERIFY(main);
        auto *screen = main->findChild<VorlixView *>();
        QVERIFY(screen);
        ComposerView *composer = screen->findChild<ComposerView *>();
        QVERIFY(composer);
        QTRY_VERIFY(composer->taskInput()->isVisible());
        if (leftIn == "thread list") {
            // The sidebar, open again (a hand-over closes it), and its thread list.
            if (screen->model().navigation().sidebarVisibility() != NavigationModel::ColumnVisibility::doubleColumn) {
                QAbstractButton *toggle = nullptr;
                QTRY_VERIFY((toggle = qobject_cast<QAbstractButton *>(
                                 app->scene()->toolbar()->itemWidget(QStringLiteral("sidebarToggle"))))
                            && toggle->isVisible());
                QTest::mouseClick(toggle, Qt::LeftButton);
            }
            ProfileSidebarContent *sidebar = nullptr;
            QTRY_VERIFY((sidebar = screen->findChild<ProfileSidebarContent *>()) && sidebar->isVisible());
            for (ProfileMenuItemLabel *item : sidebar->items()) {
                if (item->text() == L("sidebar_threads"))
                    QTest::mouseClick(item, Qt::LeftButton);
            }
            QTRY_VERIFY(qobject_cast<ThreadsView *>(screen->destinationScreen()));
        }
        const qsizetype chips = composer->attachmentChips().size();
        // The person was in another program, which opens the link.
        QWidget otherProgram;
        otherProgram.resize(300, 200);
        otherProgram.show();
        otherProgram.activateWindow();
        QTRY_VERIFY(otherProgram.isActiveWindow());

        test::LaunchWithLink::placeSharedFile();
        launchAgainWith(test::LaunchWithLink::link);
        QTRY_COMPARE(composer->attachmentChips().size(), chips + 1);
        QCOMPARE(composer->attachmentChips().last()->attachment().name, QStringLiteral("Meeting notes.txt"));
        MacInputTextView *text = composer->taskInput()->textView();
        QTRY_VERIFY(window()->isActiveWindow() && text->isVisible() && QApplication::focusWidget());
        test::keepScreenshot(window(), QStringLiteral("handed-over-from-") + leftIn);

        // Through the window, as the system delivers a key: to whatever holds the keyboard.
        QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(composer->attachmentChips().size(), chips + 1);
        QVERIFY2(QApplication::focusWidget() == text, qPrintable(describeFocus()));
        // What the person types next is the task for the file.
        for (const QChar c : QStringLiteral("Sum it up"))
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        QCOMPARE(text->toPlainText(), QStringLiteral("Sum it up"));
        QCOMPARE(composer->attachmentChips().size(), chips + 1);
        screen->model().composer().clear();
    }

    void cleanupTestCase()
    {
        instance.reset();
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    LinkHandOverTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_link_hand_over.moc"
