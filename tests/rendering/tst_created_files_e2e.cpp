// The most common moment of the product end to end: a task asks for a report, the stand-in's
// run writes a PDF, a web page with its stylesheet and picture, a markdown summary with pictures
// and a generated cover into the workspace, and every file in the reply opens the one file
// preview, with Download and Attach to Task. A signed-in account of the identity emulator, the
// real thread screen and the real preview under the offscreen platform.
//
// With BREVANTO_SCREENSHOT_DIR set, the case saves each preview it opens.

#include "WebPages.h"
#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/ComposerModel.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "files/HtmlPreviewText.h"
#include "files/UnifiedFilePreviewView.h"
#include "platform/Catalog.h"
#include "platform/IdentityService.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/ImageGenerationLogBox.h"
#include "rendering/MarkdownImageView.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "Screenshot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using test::evaluate;

namespace {

} // namespace

class CreatedFilesEndToEndTest : public QObject {
    Q_OBJECT

    AppState appState;
    ThreadsManager &threads = ThreadsManager::shared();

    static QToolButton *button(QWidget *in, const QString &name)
    {
        for (QToolButton *candidate : in->findChildren<QToolButton *>()) {
            if (candidate->accessibleName() == name)
                return candidate;
        }
        return nullptr;
    }

    // The preview's file actions, by their texts.
    static QAction *action(UnifiedFilePreviewView *preview, const QString &text)
    {
        for (QMenu *menu : preview->findChildren<QMenu *>()) {
            for (QAction *candidate : menu->actions()) {
                if (candidate->text() == text)
                    return candidate;
            }
        }
        return nullptr;
    }

    static void closePreview(UnifiedFilePreviewView *preview)
    {
        QPointer<UnifiedFilePreviewView> guard(preview);
        QToolButton *close = button(preview, L("preview_close"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::SignInFixture::signIn(QStringLiteral("ines@example.com"));
        installFilePreview(appState);
    }

    void everyCreatedFileOpensThePreview()
    {
        // The task, as a person sends it.
        {
            VorlixView composer(appState, AuthManager::shared());
            composer.resize(1280, 900);
            composer.show();
            composer.setOnScreen(true);
            QTRY_COMPARE(composer.model().selection().selectedEnvironmentId(),
                         std::optional<QString>(QStringLiteral("env-standin")));
            QTRY_VERIFY(composer.model().welcome().showInputBar());
            MacInputTextView *input = composer.taskInput()->textView();
            input->setFocus();
            QTest::keyClicks(input, QStringLiteral("Write the quarterly report"));
            QTest::keyClick(input, Qt::Key_Return);
            QTRY_COMPARE(threads.messages().size(), 2);
            QTRY_VERIFY(!threads.isStreaming());
            composer.setOnScreen(false);
        }
        QVERIFY(threads.currentThread());
        const Thread thread = *threads.currentThread();
        threads.clearCurrentThread();

        // The thread opened again from the list shows what the run made under the reply.
        VorlixView view(thread, appState, AuthManager::shared());
        view.resize(1280, 900);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(threads.createdFiles().size(), 4);
        QTRY_VERIFY(!threads.messages().isEmpty());
        view.messageList()->scrollToBottom(threads.messages().last().id);
        CreatedFilesPreview *strip = nullptr;
        QTRY_VERIFY((strip = view.findChild<CreatedFilesPreview *>()) != nullptr);
        QStringList names = strip->shownNames();
        names.sort();
        QCOMPARE(names, (QStringList{"cover.png", "index.html", "quarterly-report.pdf", "summary.md"}));
        test::keepScreenshot(view.window(), QStringLiteral("created-files-reply"));

        QString savedCopy;
        const test::CallbackScope chooser(
            UnifiedFilePreviewView::setSaveLocationChooser, [&savedCopy](QWidget *, const QString &copyPath, const QString &) {
                savedCopy = copyPath;
            });
        const QList<CreatedFileCard *> cards = strip->cards();
        for (CreatedFileCard *card : cards) {
            const QString name = card->shownName();
            QTest::mouseClick(card, Qt::LeftButton);
            auto *preview = view.window()->findChild<UnifiedFilePreviewView *>();
            QVERIFY2(preview, qPrintable(name));
            QTRY_COMPARE(preview->content(), UnifiedFilePreviewView::Content::viewer);
            // (A picture is read in the background.)
            QTRY_VERIFY(preview->viewer());
            const QString viewer = QString::fromLatin1(preview->viewer()->metaObject()->className());
            QVERIFY(button(preview, L("preview_file_actions")));
            QVERIFY2(action(preview, L("preview_download")), qPrintable(name));
            QVERIFY2(action(preview, L("preview_attach_to_task")), qPrintable(name));

            if (name == QLatin1String("quarterly-report.pdf")) {
                QVERIFY2(viewer.endsWith(QLatin1String("PDFPreviewView")), qPrintable(viewer));
            } else if (name == QLatin1String("index.html")) {
                QVERIFY2(viewer.endsWith(QLatin1String("HTMLPreviewView")), qPrintable(viewer));
                // (The page is made ready on a worker first.)
                QWebEngineView *web = nullptr;
                QTRY_VERIFY((web = preview->findChild<QWebEngineView *>()));
                // The page's own stylesheet and picture load through the workspace. Until the page
                // is committed the view holds its first, empty document, which reads "complete" too.
                QTRY_VERIFY(web->url().scheme() == QLatin1String(htmlPreviewText::scheme)
                                             && evaluate(web, QStringLiteral("document.readyState")).toString()
                                                    == QLatin1String("complete"));
                QTRY_COMPARE(
                    evaluate(web, QStringLiteral("getComputedStyle(document.querySelector('h1')).color")).toString(),
                    QStringLiteral("rgb(179, 84, 30)"));
                QTRY_VERIFY(
                    evaluate(web, QStringLiteral("document.querySelector('img').naturalWidth")).toInt() > 0);
            } else if (name == QLatin1String("summary.md")) {
                auto *document = preview->findChild<EnhancedMarkdownText *>();
                QVERIFY(document);
                const QList<MarkdownImageView *> images = document->imageViews();
                QCOMPARE(images.size(), 2);
                for (MarkdownImageView *image : images)
                    image->load();
                QTRY_VERIFY(!images.at(0)->isLoading() && !images.at(1)->isLoading());
                // Beside the summary, and one folder up.
                QVERIFY(images.at(0)->showsImage());
                QVERIFY(images.at(1)->showsImage());
            } else {
                QCOMPARE(name, QStringLiteral("cover.png"));
                QVERIFY2(viewer.endsWith(QLatin1String("ZoomableImageView")), qPrintable(viewer));
            }
            test::keepScreenshot(view.window(), QStringLiteral("created-files-preview-") + name);

            if (name == QLatin1String("summary.md")) {
                // Download gives a copy of the file's bytes.
                action(preview, L("preview_download"))->trigger();
                // Written away from the main thread.
                QTRY_VERIFY(!savedCopy.isEmpty());
                QFile copy(savedCopy);
                QVERIFY(copy.open(QIODevice::ReadOnly));
                QVERIFY(copy.readAll().startsWith("# Quarterly summary"));
            }
            closePreview(preview);
        }

        // Attach to Task hands the file, its bytes read, to the new task's composer and closes
        // the preview; the new task is where the person goes on. The hand-over's list is emptied
        // by whichever composer takes it, as soon as one does: what the person ends with is the
        // composer's chip. Heard before any screen can take the files (and empty the list it is
        // given).
        QList<QList<PendingAttachment>> handedOver;
        test::CallbackScope heard =
            connect(&appState, &AppState::newTaskRequested, this,
                    [&handedOver](const QList<PendingAttachment> &attachments) { handedOver.append(attachments); });
        VorlixView task(appState, AuthManager::shared());
        task.resize(1280, 900);
        task.show();
        task.setOnScreen(true);
        CreatedFileCard *report = nullptr;
        for (CreatedFileCard *card : strip->cards()) {
            if (card->shownName() == QLatin1String("quarterly-report.pdf"))
                report = card;
        }
        QVERIFY(report);
        QTest::mouseClick(report, Qt::LeftButton);
        auto *preview = view.window()->findChild<UnifiedFilePreviewView *>();
        QVERIFY(preview);
        QTRY_COMPARE(preview->content(), UnifiedFilePreviewView::Content::viewer);
        QPointer<UnifiedFilePreviewView> guard(preview);
        action(preview, L("preview_attach_to_task"))->trigger();
        QTRY_VERIFY(!guard);
        heard.end();
        QCOMPARE(handedOver.size(), 1);
        QCOMPARE(handedOver.first().size(), 1);
        QVERIFY(handedOver.first().first().data.startsWith("%PDF-"));
        const auto chips = [&task] {
            QStringList shown;
            for (const AttachmentItem &item : task.model().composer().attachments())
                shown.append(item.name + QLatin1Char(' ') + item.workspacePath.value_or(QString()));
            return shown;
        };
        QTRY_COMPARE(chips(), QStringList{"quarterly-report.pdf reports/quarterly-report.pdf"});
        task.setOnScreen(false);
        view.setOnScreen(false);
    }
};

int main(int argc, char **argv)
{
    qputenv("BREVANTO_FAVICON_ORIGIN", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    test::SignInFixture fixture;
    fixture.standin().setEventPause(std::chrono::milliseconds(0));
    fixture.standin().setRunsByTaskWords(true);
    CreatedFilesEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_created_files_e2e.moc"
