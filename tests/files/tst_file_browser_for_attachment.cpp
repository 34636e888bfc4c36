/*
 * Drives a FileBrowserForAttachment with clicks and keys against a scripted HTTP peer, and checks
 * which folders it asks for, which rows it shows and which files it hands back. The peer answers
 * from `workspace`, a map of folder path to listing that a test may change between requests, while
 * `paused` names the folders whose answers are held back. init() fills the map anew and empties
 * the set before each test. Listings arrive asynchronously, so a test opens a picker with open(),
 * waits with waitForListing() before it touches rows, and may then compare the recorded requests
 * in order.
 */
#include "../service/StoreFixture.h"

#include "files/FileBrowserForAttachment.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QLabel>
#include <QUrlQuery>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The path is the full one from the top, as in "My Files/x.txt". All entries carry the same date,
// so no order the tests see can come from it.
QJsonObject fileJson(const QString &path, bool folder = false, qint64 size = 10)
{
    return QJsonObject{{"path", path}, {"size", size}, {"lastModified", "2026-01-01T00:00:00Z"},
                       {"type", folder ? "directory" : "file"}};
}

// Keeps the order of the files, so a comparison with an expected list checks the order handed back
// and not just the set.
QStringList paths(const QList<EnvironmentFile> &files)
{
    QStringList out;
    for (const EnvironmentFile &file : files)
        out.append(file.path);
    return out;
}

} // namespace

// The workspace picker of the composer against a loopback peer holding one folder tree.
class FileBrowserForAttachmentTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // Keyed by the decoded `path` of the query; the empty key is the top folder. A folder with no
    // key is answered with 404, which is how a test makes one unreadable.
    QHash<QString, QJsonArray> workspace;
    // Folders whose answer stops before its head until the server is told to resume.
    QSet<QString> paused;

    // The folders asked for, decoded, in order.
    QStringList requestedFolders() const
    {
        QStringList out;
        // Takes in every request the server recorded, so comparing the whole list also proves that
        // nothing was asked twice or in excess. A request without a `path` would read as the empty
        // string, like the top.
        for (const RecordedRequest &request : f.server->requests()) {
            const QUrlQuery query(QString::fromUtf8(request.query()));
            out.append(query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded));
        }
        return out;
    }

    // Either pointer may be null when a test does not care about that callback. The callbacks keep
    // the pointers, so what they point to must outlive the picker: the tests declare it first.
    // `handed` gains one list per call, so its size counts the calls.
    std::unique_ptr<FileBrowserForAttachment> open(std::optional<QString> environment,
                                                   QList<QList<EnvironmentFile>> *handed = nullptr, int *cancelled = nullptr)
    {
        auto picker = std::make_unique<FileBrowserForAttachment>(
            std::move(environment),
            [handed](const QList<EnvironmentFile> &files) {
                if (handed)
                    handed->append(files);
            },
            [cancelled] {
                if (cancelled)
                    ++*cancelled;
            },
            &FilesManager::shared());
        picker->resize(520, 600);
        picker->show();
        picker->setOnScreen(true);
        return picker;
    }

    // Matches the path the service listed, not the name on the row, and gives null when no row has
    // it. Look a row up again after each change of folder, as the rows on screen are then others.
    FileRowForAttachment *row(FileBrowserForAttachment &picker, const QString &path)
    {
        for (FileRowForAttachment *candidate : picker.rows()) {
            if (candidate->file().path == path)
                return candidate;
        }
        return nullptr;
    }

    // `firstPath` may be any entry of the awaited folder, but not one that the folder being left
    // also lists, or the wait could end on the old rows.
    void waitForListing(FileBrowserForAttachment &picker, const QString &firstPath)
    {
        QTRY_VERIFY(row(picker, firstPath) != nullptr);
        QCOMPARE(picker.bodyState(), QStringLiteral("list"));
    }

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }

    void init()
    {
        f.setUp();
        // Each picker gets this one shared manager, so it is reset to keep what one test read from
        // reaching the next, where the exact list of requests counts.
        FilesManager::shared().reset();
        paused.clear();
        workspace.clear();
        // Four entries, a number walksFoldersByTheirNames() relies on. "b.png" has zero bytes for
        // the check that such a file still gets a size text.
        workspace[""] = QJsonArray{fileJson("My Files", true), fileJson("a.txt"), fileJson("b.png", false, 0),
                                   fileJson("c.md")};
        workspace["My Files"] = QJsonArray{fileJson("My Files/Café déjà vu", true), fileJson("My Files/x.txt")};
        // The service's paths need not match the names opened: only the names make the request.
        workspace["My Files/Café déjà vu"] = QJsonArray{fileJson("/workspace/elsewhere/deep.pdf"),
                                                        fileJson("/workspace/elsewhere/z.txt")};
        // Looks at `workspace` and `paused` when a request comes in, so a change made by a test
        // holds from the next request on.
        f.server->handle("GET", "/v1/environments/env-1/files", [this](const RecordedRequest &request) {
            const QUrlQuery query(QString::fromUtf8(request.query()));
            const QString folder = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
            if (!workspace.contains(folder))
                return ScriptedAnswer::json(404, QJsonObject{{"error", "no such folder"}});
            const QJsonArray files = workspace.value(folder);
            ScriptedAnswer answer = ScriptedAnswer::json(200, QJsonObject{{"environmentId", "env-1"}, {"path", folder},
                                                                          {"depth", 1}, {"files", files},
                                                                          {"count", files.size()}});
            // The files were already taken from the map above, so changing `workspace` during the
            // pause does not alter the held answer.
            if (paused.contains(folder))
                answer.pauseBeforeHead();
            return answer;
        });
    }

    // QtTest runs this after a failed test too. The manager is reset while the fixture is still
    // up, the reverse of the order in init().
    void cleanup()
    {
        FilesManager::shared().reset();
        f.tearDown();
    }

    // File and folder names start at one x, and a ticked file's circle keeps clear of its name.
    void namesLineUpAndClearTheTick()
    {
        auto picker = open(QStringLiteral("env-1"));
        waitForListing(*picker, "a.txt");
        FileRowForAttachment *folder = row(*picker, "My Files");
        FileRowForAttachment *file = row(*picker, "a.txt");
        // Finds the label that shows the name by comparing its text with the row's accessible
        // name; null if none matches, which is checked before any position is read.
        const auto nameOf = [](FileRowForAttachment *row) {
            for (QLabel *label : row->findChildren<QLabel *>())
                if (label->text() == row->accessibleName())
                    return label;
            return static_cast<QLabel *>(nullptr);
        };
        QVERIFY(nameOf(folder) && nameOf(file));
        // Each label's own x counts from its parent, so both are mapped to the picker to be
        // comparable.
        QCOMPARE(nameOf(file)->mapTo(picker.get(), QPoint(0, 0)).x(), nameOf(folder)->mapTo(picker.get(), QPoint(0, 0)).x());

        QTest::mouseClick(file, Qt::LeftButton);
        // The picture must not be taken before the tick is set, or there would be no circle to
        // find.
        QTRY_VERIFY(file->isSelected());
        const QImage shot = file->grab().toImage();
        // Columns are scanned from left to right, so this ends as the rightmost one with a pixel
        // near the accent colour, or stays -1 if there is none. Each channel may be off by up to
        // 23, which lets in slightly blended pixels. Anything else in the row drawn in that colour
        // farther right would be taken for the circle.
        int circleRight = -1;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                const QColor pixel = shot.pixelColor(x, y);
                if (qAbs(pixel.red() - AppTheme::accent().red()) < 24 && qAbs(pixel.green() - AppTheme::accent().green()) < 24
                    && qAbs(pixel.blue() - AppTheme::accent().blue()) < 24)
                    circleRight = x;
            }
        }
        QVERIFY(circleRight > 0);
        // With a circle ending at 30, the name has to start at 38 or later.
        QVERIFY2(nameOf(file)->x() - circleRight >= 8, qPrintable(QStringLiteral("circle ends at %1, name starts at %2")
                                                                     .arg(circleRight)
                                                                     .arg(nameOf(file)->x())));
    }

    void walksFoldersByTheirNames()
    {
        auto picker = open(QStringLiteral("env-1"));
        waitForListing(*picker, "a.txt");
        QVERIFY(!picker->homeButton()->isVisibleTo(picker.get())); // no path bar at the top
        QCOMPARE(picker->rows().size(), 4);
        QVERIFY(row(*picker, "a.txt")->sizeText().size() > 0);
        QVERIFY(row(*picker, "b.png")->sizeText().size() > 0); // zero bytes still has a size line
        QVERIFY(row(*picker, "My Files")->sizeText().isEmpty());

        QTest::mouseClick(row(*picker, "My Files"), Qt::LeftButton);
        QCOMPARE(picker->currentPath(), QStringList({"My Files"})); // at once, before the listing
        waitForListing(*picker, "My Files/x.txt");
        QTest::mouseClick(row(*picker, "My Files/Café déjà vu"), Qt::LeftButton);
        waitForListing(*picker, "/workspace/elsewhere/deep.pdf");
        QCOMPARE(picker->currentPath(), QStringList({"My Files", "Café déjà vu"}));
        QVERIFY(picker->homeButton()->isVisibleTo(picker.get()));
        QCOMPARE(picker->pathButtons().size(), 2);
        QCOMPARE(picker->pathButtons().at(1)->text(), QStringLiteral("Café déjà vu"));

        // The path bar's first name drops the rest; the house goes to the top.
        QTest::mouseClick(picker->pathButtons().at(0), Qt::LeftButton);
        waitForListing(*picker, "My Files/x.txt");
        QCOMPARE(picker->pathButtons().size(), 1);
        QTest::mouseClick(picker->homeButton(), Qt::LeftButton);
        waitForListing(*picker, "a.txt");
        QVERIFY(picker->currentPath().isEmpty());

        // Five steps, five requests: opening, two folders down, the path bar's first name, the
        // house. Folders seen before are asked for again on the way back.
        QCOMPARE(requestedFolders(), QStringList({"", "My Files", "My Files/Café déjà vu", "My Files", ""}));
        // Spaces and letters beyond ASCII travel percent-encoded in the query.
        const QByteArray deep = f.server->requests().at(2).target;
        // Index 2 is the deepest folder's request, read here as it was sent, since
        // requestedFolders() would decode it.
        QVERIFY2(!deep.contains(' ') && !deep.contains("é"), deep.constData());
        // Each request asks for one level only; deeper folders are read when they are opened.
        for (const RecordedRequest &request : f.server->requests())
            QVERIFY(QUrlQuery(QString::fromUtf8(request.query())).queryItemValue("depth") == "1");
    }

    // Whatever order the service lists them in, the rows show as the Files screen shows them:
    // folders first, each group by name without regard to case; what is handed back follows them.
    void listsFoldersFirstByNameWithoutCase()
    {
        // Replaced before open(), which starts the first read. An order by character code would
        // put "Gamma.txt" before "alpha.md", so this mix tells the two apart.
        workspace[""] = QJsonArray{fileJson("zeta.txt"), fileJson("Beta", true), fileJson("alpha.md"),
                                   fileJson("delta", true), fileJson("Gamma.txt")};
        QList<QList<EnvironmentFile>> handed;
        auto picker = open(QStringLiteral("env-1"), &handed);
        waitForListing(*picker, "zeta.txt");
        QStringList shown;
        for (FileRowForAttachment *row : picker->rows())
            shown << row->file().path;
        QCOMPARE(shown, QStringList({"Beta", "delta", "alpha.md", "Gamma.txt", "zeta.txt"}));
        // Ticked last row first, so the result below can only match if it follows the listing and
        // not the clicks.
        QTest::mouseClick(row(*picker, "zeta.txt"), Qt::LeftButton);
        QTest::mouseClick(row(*picker, "alpha.md"), Qt::LeftButton);
        QTest::mouseClick(picker->attachButton(), Qt::LeftButton);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(paths(handed.first()), QStringList({"alpha.md", "zeta.txt"}));
    }

    void ticksAcrossFoldersAndHandsThemAllBack()
    {
        QList<QList<EnvironmentFile>> handed;
        auto picker = open(QStringLiteral("env-1"), &handed);
        waitForListing(*picker, "a.txt");
        QAbstractButton *attach = picker->attachButton();
        QCOMPARE(attach->text(), L("Attach (%lld)", {0}));
        QVERIFY(!attach->isEnabled());
        // A click on the disabled button must not hand back an empty list.
        QTest::mouseClick(attach, Qt::LeftButton);
        QVERIFY(handed.isEmpty());

        // Ticked in another order than listed.
        QTest::mouseClick(row(*picker, "c.md"), Qt::LeftButton);
        QTest::mouseClick(row(*picker, "a.txt"), Qt::LeftButton);
        QTest::mouseClick(row(*picker, "b.png"), Qt::LeftButton);
        QCOMPARE(attach->text(), L("Attach (%lld)", {3}));
        QVERIFY(attach->isEnabled());
        QTest::mouseClick(row(*picker, "b.png"), Qt::LeftButton); // ticked again: off
        // Three ticks less the one taken back leave "c.md" and "a.txt".
        QCOMPARE(picker->selectedCount(), 2);
        QVERIFY(!row(*picker, "b.png")->isSelected());

        QTest::mouseClick(row(*picker, "My Files"), Qt::LeftButton);
        waitForListing(*picker, "My Files/x.txt");
        QCOMPARE(picker->selectedCount(), 2); // folders never tick, the selection stays
        QTest::mouseClick(row(*picker, "My Files/x.txt"), Qt::LeftButton);
        QCOMPARE(attach->text(), L("Attach (%lld)", {3}));
        QTest::mouseClick(picker->homeButton(), Qt::LeftButton);
        waitForListing(*picker, "a.txt");
        // Another folder was listed in between, so the tick has to come from what the picker
        // remembers, and the one taken back must not return.
        QVERIFY(row(*picker, "a.txt")->isSelected());
        QVERIFY(!row(*picker, "b.png")->isSelected());

        QTest::mouseClick(attach, Qt::LeftButton);
        QCOMPARE(handed.size(), 1);
        // The folder on screen in listing order, then the one ticked elsewhere.
        QCOMPARE(paths(handed.first()), QStringList({"a.txt", "c.md", "My Files/x.txt"}));
    }

    // The list shows the entries of the folder the path bar names, and nothing else: while a
    // folder is read it waits for it, and a folder that could not be read says why with Retry,
    // where the folder left behind would stand with its files ready to tick.
    void aListingShowsOnlyTheFolderItNames()
    {
        QList<QList<EnvironmentFile>> handed;
        auto picker = open(QStringLiteral("env-1"), &handed);
        waitForListing(*picker, "a.txt");
        // Set before the click, so the answer is held and the state between click and listing can
        // be examined at leisure.
        paused.insert(QStringLiteral("My Files"));
        QTest::mouseClick(row(*picker, "My Files"), Qt::LeftButton);
        QVERIFY(f.server->waitForPause());
        QCOMPARE(picker->pathButtons().size(), 1);
        QCOMPARE(picker->bodyState(), QStringLiteral("loading"));
        QVERIFY(picker->rows().isEmpty());
        f.server->resume();
        // Cleared so that later visits to this folder are answered without a pause.
        paused.clear();
        waitForListing(*picker, "My Files/x.txt");

        // A folder that cannot be listed: the top's files are not shown under its name.
        const QJsonArray myFiles = workspace.take(QStringLiteral("My Files"));
        QTest::mouseClick(picker->homeButton(), Qt::LeftButton);
        waitForListing(*picker, "a.txt");
        QTest::mouseClick(row(*picker, "My Files"), Qt::LeftButton);
        QTRY_COMPARE(picker->bodyState(), QStringLiteral("notRead"));
        QCOMPARE(picker->currentPath(), QStringList({"My Files"}));
        QVERIFY(picker->rows().isEmpty());
        QVERIFY(!picker->failureText().isEmpty());
        QVERIFY(picker->retryButton()->isVisible());
        QVERIFY(!picker->attachButton()->isEnabled());

        // Retry while it still fails says so again; once the folder is there, it lists it.
        QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
        // The body already said "notRead" before the click, so that state alone would not prove a
        // new attempt. The fifth request does: the top, the folder, the top, the folder refused,
        // then this retry.
        QTRY_COMPARE(f.server->requestCount(), 5);
        QTRY_COMPARE(picker->bodyState(), QStringLiteral("notRead"));
        // Put back only after the second failure has shown, so that the next Retry is the one that
        // succeeds.
        workspace.insert(QStringLiteral("My Files"), myFiles);
        QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
        waitForListing(*picker, "My Files/x.txt");
        QVERIFY(row(*picker, "a.txt") == nullptr);
        QTest::mouseClick(row(*picker, "My Files/x.txt"), Qt::LeftButton);
        QTest::mouseClick(picker->attachButton(), Qt::LeftButton);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(paths(handed.first()), QStringList({"My Files/x.txt"}));
        QCOMPARE(requestedFolders(), QStringList({"", "My Files", "", "My Files", "My Files", "My Files"}));
    }

    void withoutAnEnvironmentNothingIsAsked()
    {
        int cancelled = 0;
        auto picker = open(std::nullopt, nullptr, &cancelled);
        // Gives queued work a chance to run, so that a request sent late would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(f.server->requestCount(), 0);
        QCOMPARE(picker->bodyState(), QStringLiteral("empty"));
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled, 1);
    }

    void backspaceGoesOneFolderUp()
    {
        auto picker = open(QStringLiteral("env-1"));
        waitForListing(*picker, "a.txt");
        QTest::mouseClick(row(*picker, "My Files"), Qt::LeftButton);
        waitForListing(*picker, "My Files/x.txt");
        QTest::mouseClick(row(*picker, "My Files/Café déjà vu"), Qt::LeftButton);
        waitForListing(*picker, "/workspace/elsewhere/deep.pdf");
        QTest::keyClick(picker.get(), Qt::Key_Backspace);
        // Checked before the wait: the path loses its last name at once, and the listing follows.
        // Two names become one, and the second press leaves none, the top.
        QCOMPARE(picker->currentPath(), QStringList({"My Files"}));
        waitForListing(*picker, "My Files/x.txt");
        QTest::keyClick(picker.get(), Qt::Key_Backspace);
        QVERIFY(picker->currentPath().isEmpty());
        waitForListing(*picker, "a.txt");
    }
};

QTEST_MAIN(FileBrowserForAttachmentTest)
#include "tst_file_browser_for_attachment.moc"
