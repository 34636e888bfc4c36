// The rich work-log boxes and the file previews end to end: a signed-in account of the identity
// emulator, the service's stand-in replying with a web search, a deep research, a generated
// image and a document, and the real thread screen under the offscreen platform.
//
// With BREVANTO_SCREENSHOT_DIR set, the cases save what the screen shows at their main steps.

#include "IdentityEmulator.h"
#include "RenderingScenario.h"
#include "RunTask.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "files/UnifiedFilePreviewView.h"
#include "platform/Catalog.h"
#include "platform/IdentityService.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/AttachmentBubblePreview.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/DeepResearchLogBox.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/ImageGenerationLogBox.h"
#include "rendering/MarkdownImageView.h"
#include "rendering/MessageBubble.h"
#include "rendering/WebSearchImageButton.h"
#include "rendering/WebSearchLogBox.h"
#include "rendering/WorkLogPanel.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QScrollArea>
#include <QToolButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

// Qt Test runs the private slots in the order they are declared, after initTestCase. Both cases
// share one AppState, one signed-in account and the installed scenario.
class RenderingEndToEndTest : public QObject {
    Q_OBJECT

    standin::StandinService &service;
    QString address;
    AppState appState;
    // This refers to the shared manager, so messages left by one case would still be there in the
    // next. researchAndSearchBoxes clears its thread at the end for that reason.
    ThreadsManager &threads = ThreadsManager::shared();

    // Closes an open file preview the way a person does, with its close button.
    static void closePreview(UnifiedFilePreviewView *preview)
    {
        // A QPointer turns null when its object is destroyed, so the wait below proves that the
        // preview is gone and not merely hidden.
        QPointer<UnifiedFilePreviewView> guard(preview);
        for (QToolButton *button : preview->findChildren<QToolButton *>()) {
            if (button->accessibleName() == L("preview_close")) {
                QTest::mouseClick(button, Qt::LeftButton);
                // The list holds raw pointers. The loop stops after the click because closing the
                // preview may delete the remaining buttons.
                break;
            }
        }
        QTRY_VERIFY(!guard);
    }

    // Returns the first box of the asked type in step order, or null when no step has one.
    // qobject_cast also gives null for a step without a box, so such steps are passed over.
    // Callers check the result before using it.
    template <class Box>
    static Box *boxOf(AgentStepsContainer *steps)
    {
        for (AgentStepItem *item : steps->items()) {
            if (auto *box = qobject_cast<Box *>(item->box()))
                return box;
        }
        return nullptr;
    }

public:
    // The service is kept by reference and has to outlive the test object; the address is taken
    // over by value.
    RenderingEndToEndTest(standin::StandinService &standin, QString serviceAddress)
        : service(standin)
        , address(std::move(serviceAddress))
    {
    }

private Q_SLOTS:
    // The scenario is installed before the sign-in, so its replies are in place by the time there
    // is an account to make requests.
    void initTestCase()
    {
        standin::RenderingScenario::install(service, address);
        // Installed here and not by a screen, because the second case opens a preview from a bare
        // window that has no VorlixView.
        installFilePreview(appState);
        test::SignInFixture::signIn(QStringLiteral("grace@example.com"));
    }

    void researchAndSearchBoxes()
    {
        VorlixView view(appState, AuthManager::shared());
        view.resize(1280, 1000);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The environment and the input bar become ready asynchronously. These waits keep the
        // event loop turning, and typing starts only once both are there.
        QTRY_COMPARE(view.model().selection().selectedEnvironmentId(), std::optional<QString>(QStringLiteral("env-standin")));
        QTRY_VERIFY(view.model().welcome().showInputBar());

        MacInputTextView *input = view.taskInput()->textView();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("Research grid batteries"));
        QTest::keyClick(input, Qt::Key_Return);
        // The two messages are the question and its reply. The reply can be in the list while it
        // is still streaming, so the end of streaming is waited for separately before its boxes
        // are examined.
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());

        MessageListView *list = view.messageList();
        const QString replyId = threads.messages().last().id;
        list->scrollToBottom(replyId);
        MessageBubble *reply = list->bubble(replyId);
        QVERIFY(reply);
        WorkLogPanel *panel = reply->workLogPanel();
        QVERIFY(panel);
        test::keepScreenshot(&view, QStringLiteral("rendering-reply-folded"));

        // This flips the state, so the case relies on the panel starting folded; from an open
        // panel the wait below would time out.
        panel->toggleExpanded();
        QTRY_VERIFY(panel->isExpanded());
        AgentStepsContainer *steps = panel->stepsContainer();
        auto *search = boxOf<WebSearchLogBox>(steps);
        auto *research = boxOf<DeepResearchLogBox>(steps);
        auto *image = boxOf<ImageGenerationLogBox>(steps);
        QVERIFY(search);
        QVERIFY(research);
        QVERIFY(image);
        // These counts and the report path come from the scenario's replies, so a change there has
        // to be matched here. The check for two buttons also makes at(0) and at(1) valid below.
        QCOMPARE(search->imageButtons().size(), 2);
        QCOMPARE(search->sourcePills().size(), 3);
        QVERIFY(research->facts().isComplete);
        QCOMPARE(research->sourcePills().size(), 5);
        QCOMPARE(research->reportPath(), std::optional<QString>(QStringLiteral("reports/battery-storage-2026.md")));
        QTRY_VERIFY(search->imageButtons().at(0)->isLoaded() && search->imageButtons().at(1)->isLoaded());
        QTRY_VERIFY(image->showsImage());
        // Unfolding and loaded pictures can change the height of the reply, so the list is
        // scrolled to its end again before the screenshot.
        list->scrollToBottom(replyId);
        test::keepScreenshot(&view, QStringLiteral("rendering-boxes-unfolded"));
        test::keepScreenshot(panel, QStringLiteral("rendering-work-log-unfolded"));

        search->toggleCollapsed();
        research->toggleCollapsed();
        QVERIFY(search->isCollapsed() && research->isCollapsed());
        // Only the search and research boxes are folded. The image box stays open, and the whole
        // step list must still fall below 400 pixels once the layout has caught up.
        QTRY_VERIFY(panel->stepsContainer()->height() < 400);
        test::keepScreenshot(panel, QStringLiteral("rendering-work-log-boxes-folded"));

        // A thumbnail opens the picture full-window.
        search->toggleCollapsed();
        // A spy records only what is emitted after its creation, so it has to exist before the
        // load is started.
        QSignalSpy settled(search, &WebSearchLogBox::previewSettled);
        search->loadPreviewImage(search->displayedImages().first());
        // The thumbnail already fetched this picture, so the preview may be ready at once.
        QVERIFY(brevanto::test::waitForSignal(settled));
        // The signal alone does not count as success; the picture's data must be present too.
        QVERIFY(search->previewImageData().has_value());
        auto *picture = view.window()->findChild<UnifiedFilePreviewView *>();
        QVERIFY(picture);
        QTRY_COMPARE(picture->content(), UnifiedFilePreviewView::Content::viewer);
        test::keepScreenshot(&view, QStringLiteral("rendering-search-image-preview"));
        closePreview(picture);

        // The manager outlives this view, so the thread is cleared to keep its messages out of the
        // next case.
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    void documentCreatedFilesAndAttachments()
    {
        // The window is on the stack and is the parent of the bubble and the strip, so they are
        // destroyed with it and need no delete.
        QWidget window;
        window.resize(1100, 900);
        window.setObjectName(QStringLiteral("appBackground"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);

        ChatMessage message;
        message.role = ChatMessage::MessageRole::user;
        message.content = QStringLiteral("Here is the photo and the brief.");
        MessageAttachment photo;
        photo.id = QStringLiteral("a-1");
        photo.name = QStringLiteral("cat.png");
        photo.type = QStringLiteral("image");
        // Only the photo gets a workspace path. The brief has none, and the case waits for a
        // thumbnail on the photo alone.
        photo.workspacePath = QStringLiteral("/workspace/uploads/cat.png");
        MessageAttachment brief;
        brief.id = QStringLiteral("a-2");
        brief.name = QStringLiteral("quarterly-report-final-version-2.pdf");
        brief.type = QStringLiteral("file");
        message.attachments = QList<MessageAttachment>{photo, brief};
        MessageBubble::Fields fields;
        fields.message = message;
        fields.environmentId = QStringLiteral("env-standin");
        auto *bubble = new MessageBubble(fields, &window);
        column->addWidget(bubble);

        // The list mixes absolute and relative paths, and pictures with other kinds of file. The
        // entries at 1 and 2 are the PNG files, one in each path form, and both must get a
        // thumbnail.
        const QList<CreatedFile> files{
            {QStringLiteral("f-1"), QStringLiteral("/workspace/reports/battery-storage-2026.md"), QStringLiteral("created")},
            {QStringLiteral("f-2"), QStringLiteral("/workspace/art/storage-site.png"), QStringLiteral("created")},
            {QStringLiteral("f-3"), QStringLiteral("reports/charts/prices.png"), QStringLiteral("created")},
            {QStringLiteral("f-4"), QStringLiteral("data/results.csv"), QStringLiteral("modified")},
            {QStringLiteral("f-5"), QStringLiteral("src/analysis.py"), QStringLiteral("modified")},
        };
        auto *strip = new CreatedFilesPreview(files, QStringLiteral("env-standin"), &window);
        column->addWidget(strip);
        // The stretch takes the spare height, which keeps the bubble and the strip at the top at
        // their own size.
        column->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(strip->cards().at(1)->showsThumbnail() && strip->cards().at(2)->showsThumbnail());
        const auto attachments = bubble->findChildren<AttachmentBubblePreview *>();
        QCOMPARE(attachments.size(), 2);
        QTRY_VERIFY(attachments.at(0)->showsThumbnail());
        test::keepScreenshot(&window, QStringLiteral("rendering-attachments-and-created-files"));

        // The report opens as a document with its picture; the images it must not reach stay
        // placeholders.
        QTest::mouseClick(strip->cards().first(), Qt::LeftButton);
        // There is no wait before this lookup: the click must have created the preview by the time
        // it returns. Only its content may arrive later.
        auto *preview = window.findChild<UnifiedFilePreviewView *>();
        QVERIFY(preview);
        QTRY_COMPARE(preview->content(), UnifiedFilePreviewView::Content::viewer);
        auto *document = preview->findChild<EnhancedMarkdownText *>();
        QVERIFY(document);
        const QList<MarkdownImageView *> images = document->imageViews();
        QCOMPARE(images.size(), 3);
        QTRY_VERIFY(!images.at(0)->isLoading());
        QVERIFY(images.at(0)->showsImage());
        // Placeholders are checked after loading has ended, so a picture still on its way cannot
        // pass for one that was not shown.
        QTRY_VERIFY(!images.at(1)->isLoading() && !images.at(2)->isLoading());
        QVERIFY(images.at(1)->showsPlaceholder());
        QVERIFY(images.at(2)->showsPlaceholder());
        test::keepScreenshot(&window, QStringLiteral("rendering-document-preview"));
        closePreview(preview);
    }
};

// A main of its own is needed because the test object takes the fixture's service and address.
// Locals are destroyed in reverse order, so the test goes before the fixture it refers to, and the
// application goes last.
int main(int argc, char **argv)
{
    // Set before anything else runs, so that code reading the variable later finds a loopback
    // origin and not an outside host.
    qputenv("BREVANTO_FAVICON_ORIGIN", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    test::SignInFixture fixture;
    // No pause between events, so the replies stream without added delay.
    fixture.standin().setEventPause(std::chrono::milliseconds(0));
    RenderingEndToEndTest test(fixture.standin(), fixture.address());
    return QTest::qExec(&test, argc, argv);
}
#include "tst_rendering_e2e.moc"
