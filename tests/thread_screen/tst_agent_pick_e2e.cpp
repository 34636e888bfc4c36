// Picking another agent in the composer and sending with it, end to end: a signed-in account of
// the identity emulator, the service's stand-in behind both APIs, and the real thread screen
// driven only through its widgets, as a person would.

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "thread_screen/MacInputTextView.h"
#include "pickers/PickerSheet.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "model/Responses.h"
#include "platform/IdentityService.h"
#include "platform/ui/StyleSheet.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHostAddress>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// The clickable widget under `root` that shows one of `texts`, or null.
QAbstractButton *buttonShowing(QWidget *root, const QStringList &texts)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        // A chip carries its label as its own text; a list row lays labels out inside.
        if (texts.contains(button->text()))
            return button;
        for (const QLabel *label : button->findChildren<QLabel *>())
            if (texts.contains(label->text()))
                return button;
    }
    return nullptr;
}

} // namespace

class AgentPickEndToEndTest : public QObject {
    Q_OBJECT

    AppState appState;
    ThreadsManager &threads = ThreadsManager::shared();

private Q_SLOTS:
    void initTestCase()
    {
        test::SignInFixture::signIn(QStringLiteral("grace@example.com"));
    }

    void pickAnotherAgentAndSend()
    {
        // A second agent beside the account's default one, made the way the agent editor makes it.
        test::await(APIClient::shared().request<EmptyResponse>(
            QStringLiteral("/agents"), QStringLiteral("POST"),
            QJsonObject{{"id", "agent-reviewer"}, {"name", "Reviewer"}, {"model", "standin-model"}}));

        VorlixView view(appState, AuthManager::shared());
        view.resize(1280, 820);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The composer's chips: the environment becomes the stand-in's, the agent chip shows an agent.
        QTRY_VERIFY(buttonShowing(&view, {QStringLiteral("Sandbox")}));
        const QStringList agentChipTexts{QStringLiteral("Helper"), QStringLiteral("Reviewer"), QStringLiteral("Select Agent")};
        QAbstractButton *agentChip = nullptr;
        QTRY_VERIFY((agentChip = buttonShowing(&view, agentChipTexts)));

        QTest::mouseClick(agentChip, Qt::LeftButton);
        PickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = view.findChild<PickerSheet *>()) && picker->isVisible());
        // Both agents are listed once the list has loaded.
        QTRY_VERIFY(buttonShowing(picker, {QStringLiteral("Reviewer")}) && buttonShowing(picker, {QStringLiteral("Helper")}));
        QTest::mouseClick(buttonShowing(picker, {QStringLiteral("Reviewer")}), Qt::LeftButton);
        QTRY_VERIFY(!view.findChild<PickerSheet *>() || !view.findChild<PickerSheet *>()->isVisible());
        // The chip that opened the picker now names the chosen agent.
        QCOMPARE(agentChip->text(), QStringLiteral("Reviewer"));

        auto *input = view.findChild<MacInputTextView *>();
        QVERIFY(input);
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("Review the change"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(threads.currentThread().has_value());
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());

        // What the stand-in stored of the task is what it was sent.
        const Thread stored = test::await(threads.fetchThread(threads.currentThread()->id));
        QCOMPARE(stored.agentId, std::optional<QString>(QStringLiteral("agent-reviewer")));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::SignInFixture fixture;
    fixture.standin().setEventPause(std::chrono::milliseconds(0));
    AgentPickEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_agent_pick_e2e.moc"
