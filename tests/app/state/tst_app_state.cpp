/*
 * Exercises the path from a deep link to a pending attachment: a URL goes into the handler, a file
 * is read from the shared container, and the result lands in the state together with a navigation
 * flag. Each deep-link test builds its own fixture, puts files and defaults keys in place, and
 * only then calls handle(), because the handler looks at the disk during that call. Results are
 * read back from the state, the captured console lines, the recorded environment ids and a second
 * QSettings over the same file. Refused links must leave all of these untouched apart from the
 * console. Shorter tests cover the sign-out reset, the kind chosen by extension and the
 * notification names.
 */
#include "app/state/AppState.h"
#include "app/state/DeepLinkHandler.h"
#include "app/state/MacNotifications.h"

#include "platform/Console.h"
#include "platform/ResetRegistry.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <unistd.h>

#include "platform/Catalog.h"

using namespace brevanto;
using Kind = PendingAttachment::AttachmentType;

namespace {

// A shared container in a temporary folder, its shared defaults and a handler over both, with
// the console captured.
struct DeepLinkFixture {
    // Members are initialised in this order, which matters: container and defaults need root's
    // path, and the handler is built from state, defaults and container. Destruction runs in
    // reverse, so the temporary folder is removed after everything that uses it.
    QTemporaryDir root;
    QString container = root.path() + QStringLiteral("/group");
    QSettings defaults{root.path() + QStringLiteral("/group/defaults.ini"), QSettings::IniFormat};
    AppState state;
    QStringList startedEnvironments;
    QStringList lines;
    // Starting an environment is only recorded here, so a test can check which ids were asked for,
    // or that none was.
    DeepLinkHandler handler{state, defaults, container, [this](const QString &id) { startedEnvironments << id; }};

    DeepLinkFixture()
    {
        // addFile() does not create folders, so without this its open() would fail.
        QDir().mkpath(container + QStringLiteral("/SharedFiles"));
        // The sink keeps a pointer to this fixture. The destructor has to take it out again, or
        // later console output would be written into a destroyed list.
        Console::setSink([this](const QString &line) { lines << line; });
    }
    ~DeepLinkFixture() { Console::setSink({}); }

    void addFile(const QString &name, const QByteArray &bytes)
    {
        // A failed QVERIFY returns from this helper only; the test is marked as failed, yet its
        // body carries on. The QFile closes when the helper ends, so the bytes are on disk before
        // the test calls the handler.
        QFile file(container + QStringLiteral("/SharedFiles/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeKeys(const QVariantMap &keys)
    {
        for (auto it = keys.begin(); it != keys.end(); ++it)
            defaults.setValue(it.key(), it.value());
        // Writes the keys out to the ini file now instead of at some later turn of the event loop.
        defaults.sync();
    }
    // Compares whole lines, so the text must be everything after the prefix; a fragment of a line
    // does not match.
    bool hasLine(const QString &text) const { return lines.contains(QStringLiteral("[DeepLink] ") + text); }
};

// The file name and the display name differ on purpose, so a test can tell which of them ended up
// in the attachment.
const QVariantMap kAllKeys = {
    {QStringLiteral("pendingAttachmentFileName"), QStringLiteral("report.pdf")},
    {QStringLiteral("pendingAttachmentDisplayName"), QStringLiteral("Quarterly Report.PDF")},
    {QStringLiteral("pendingAttachmentEnvironmentId"), QStringLiteral("env-7")},
    {QStringLiteral("pendingAttachmentWorkspacePath"), QStringLiteral("/workspace/report.pdf")},
};

} // namespace

// Qt Test runs each private slot as a test on its own. A slot whose name ends in _data is not a
// test; it fills the table for the slot of the same name without the suffix, which then runs once
// per row.
class AppStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Appending keeps what is already waiting, while a handled link replaces the list. After a and
    // b were appended, the link for c.zip leaves one entry, not three.
    void fileScreenHandOversAccumulateAndDeepLinkReplaces()
    {
        DeepLinkFixture f;
        PendingAttachment a{QStringLiteral("a.txt"), "a", Kind::document, std::nullopt, std::nullopt};
        PendingAttachment b{QStringLiteral("b.png"), "b", Kind::image, QStringLiteral("/w/b.png"), QStringLiteral("e")};
        f.state.appendPendingAttachments({a});
        f.state.setShouldNavigateToNewTask(true);
        f.state.appendPendingAttachments({b});
        f.state.setShouldNavigateToNewTask(true);
        QCOMPARE(f.state.pendingAttachments(), (QList<PendingAttachment>{a, b}));

        f.addFile(QStringLiteral("c.zip"), "zip");
        QVERIFY(f.handler.handle(QStringLiteral("brevanto://startThread?attachment=c.zip")));
        QCOMPARE(f.state.pendingAttachments().size(), 1);
        QCOMPARE(f.state.pendingAttachments().first().name, QStringLiteral("c.zip"));
        QVERIFY(f.state.shouldNavigateToNewTask());
    }

    // Whoever reacts to the flag reads the list straight away, so the list must be set first. The
    // lambda runs inside handle(), at the moment the flag's signal is emitted, and notes the list
    // size then. A result of 0 would mean the flag rose too early, and -1 that the signal never
    // came.
    void listIsCompleteWhenTheFlagRises()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("photo.jpg"), "jpeg");
        qsizetype seenWithFlag = -1;
        connect(&f.state, &AppState::shouldNavigateToNewTaskChanged, this,
                [&] { seenWithFlag = f.state.pendingAttachments().size(); });
        QVERIFY(f.handler.handle(QStringLiteral("brevanto://startThread?attachment=photo.jpg")));
        QCOMPARE(seenWithFlag, 1);
    }

    // The test never hands the state to the registry itself, so the cleared values show that an
    // AppState is reached by runAll() just by existing. All three hand-overs must go, or the next
    // account would find them.
    void signOutResetClearsPendingHandOvers()
    {
        AppState state;
        state.setPendingAttachments({PendingAttachment{QStringLiteral("x"), {}, Kind::file, {}, {}}});
        state.setShouldNavigateToNewTask(true);
        state.setPendingNotificationThreadId(QStringLiteral("thread-1"));
        ResetRegistry::runAll();
        QVERIFY(state.pendingAttachments().isEmpty());
        QVERIFY(!state.shouldNavigateToNewTask());
        QVERIFY(!state.pendingNotificationThreadId());
    }

    void deepLinkSuccessHandsOverAndRemovesKeys()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("report.pdf"), QByteArray("%PDF-1.7 body"));
        f.writeKeys(kAllKeys);
        QVERIFY(f.handler.handle(QStringLiteral("brevanto://startThread?attachment=report.pdf")));

        QCOMPARE(f.state.pendingAttachments().size(), 1);
        const PendingAttachment &got = f.state.pendingAttachments().first();
        // The display name from the defaults wins over the name in the URL, which only locates the
        // file.
        QCOMPARE(got.name, QStringLiteral("Quarterly Report.PDF"));
        QCOMPARE(got.data, QByteArray("%PDF-1.7 body"));
        QCOMPARE(got.type, Kind::document);
        QCOMPARE(got.workspacePath, std::optional<QString>(QStringLiteral("/workspace/report.pdf")));
        QCOMPARE(got.environmentId, std::optional<QString>(QStringLiteral("env-7")));
        QVERIFY(f.state.shouldNavigateToNewTask());
        QCOMPARE(f.startedEnvironments, QStringList{QStringLiteral("env-7")});

        // A second QSettings over the same file checks the stored keys instead of trusting the
        // object the handler worked with.
        QSettings reread(f.defaults.fileName(), QSettings::IniFormat);
        for (const QString &key : kAllKeys.keys())
            QVERIFY2(!reread.contains(key), qPrintable(key));
        // Only the keys are used up by a successful link; the shared file itself stays.
        QVERIFY(QFile::exists(f.container + QStringLiteral("/SharedFiles/report.pdf")));
        // The size is that of the body written above: 8 bytes for "%PDF-1.7", one space and 4 for
        // "body" make 13.
        QVERIFY(f.hasLine(QStringLiteral("Created PendingAttachment: name=Quarterly Report.PDF, dataSize=13, "
                                         "type=document, workspacePath=/workspace/report.pdf")));
        QCOMPARE(f.lines.last(),
                 QStringLiteral("[DeepLink] Successfully set up pending attachment, waiting for VorlixView to process"));
    }

    // With no keys stored, the URL's name also serves as the display name, and without an
    // environment id the start callback is not called. The file is empty on purpose: zero bytes
    // count as a successful read, not as an unreadable file.
    void withoutKeysTheUrlNameCountsAndNothingStarts()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("empty.HEIC"), QByteArray());
        QVERIFY(f.handler.handle(QStringLiteral("brevanto://startThread?attachment=empty.HEIC")));
        const PendingAttachment &got = f.state.pendingAttachments().first();
        QCOMPARE(got.name, QStringLiteral("empty.HEIC"));
        QCOMPARE(got.type, Kind::image);
        QVERIFY(got.data.isEmpty());
        QVERIFY(!got.environmentId);
        QVERIFY(f.startedEnvironments.isEmpty());
        QVERIFY(f.hasLine(QStringLiteral("Loaded file data: 0 bytes")));
        QVERIFY(f.hasLine(QStringLiteral("Display name: empty.HEIC, Environment ID: nil, Workspace path: nil")));
    }

    // The unrelated item is skipped and the search stops at the first attachment, so the data is
    // "1" from first.txt and the list does not grow by second.txt.
    void firstAttachmentItemWins()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("first.txt"), "1");
        f.addFile(QStringLiteral("second.txt"), "2");
        QVERIFY(f.handler.handle(
            QStringLiteral("brevanto://startThread?other=x&attachment=first.txt&attachment=second.txt")));
        QCOMPARE(f.state.pendingAttachments().first().data, QByteArray("1"));
    }

    // The handler finds the file only if it decodes the name: %20 becomes a space and %2B a plus
    // sign, giving "my notes+draft.md" as on disk.
    void percentEncodedNameIsDecoded()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("my notes+draft.md"), "notes");
        QVERIFY(f.handler.handle(QStringLiteral("brevanto://startThread?attachment=my%20notes%2Bdraft.md")));
        QCOMPARE(f.state.pendingAttachments().first().type, Kind::document);
    }

    void refusedLinksLeaveEverythingAlone_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("line");
        // What the person who opened the link reads.
        QTest::addColumn<QString>("told");
        const QString unknown = L("deep_link_unknown");
        // The host is compared with its case. QUrl turns hosts into lower case, so this
        // distinction can only be made on the URL text as it was received.
        QTest::newRow("host in other case") << "brevanto://STARTTHREAD?attachment=a.txt" << "Unknown host, ignoring" << unknown;
        QTest::newRow("other host") << "brevanto://openThread?attachment=a.txt" << "Unknown host, ignoring" << unknown;
        // Without the two slashes the URL has no host at all; "startThread" is then its path.
        QTest::newRow("no host") << "brevanto:startThread?attachment=a.txt" << "Unknown host, ignoring" << unknown;
        QTest::newRow("no attachment item") << "brevanto://startThread?file=a.txt" << "No attachment filename in URL"
                                            << L("deep_link_no_file");
        // An item with no value is treated like a missing item, with the same line and the same
        // message.
        QTest::newRow("attachment without value") << "brevanto://startThread?attachment"
                                                  << "No attachment filename in URL" << L("deep_link_no_file");
        QTest::newRow("missing file") << "brevanto://startThread?attachment=gone.txt"
                                      << "File does NOT exist at path"
                                      << L("deep_link_file_missing %@", {QStringLiteral("gone.txt")});
        // These names are judged after decoding: "..%2Fsecret.txt" is refused as "../secret.txt",
        // and that decoded form is what the message shows.
        const QString refused = QStringLiteral("Refusing attachment filename that is not a plain file name");
        const auto notAFile = [](const char *name) { return L("deep_link_not_a_file %@", {QString::fromUtf8(name)}); };
        QTest::newRow("parent traversal") << "brevanto://startThread?attachment=..%2Fsecret.txt" << refused
                                          << notAFile("../secret.txt");
        QTest::newRow("dot dot") << "brevanto://startThread?attachment=.." << refused << notAFile("..");
        QTest::newRow("dot") << "brevanto://startThread?attachment=." << refused << notAFile(".");
        QTest::newRow("sub-folder") << "brevanto://startThread?attachment=sub%2Fa.txt" << refused << notAFile("sub/a.txt");
        QTest::newRow("backslash") << "brevanto://startThread?attachment=..%5Csecret.txt" << refused
                                   << notAFile("..\\secret.txt");
        QTest::newRow("absolute path") << "brevanto://startThread?attachment=%2Fetc%2Fpasswd" << refused
                                       << notAFile("/etc/passwd");
        // A C path ends at the NUL, so this name could open a.txt, which does exist in the test's
        // folder. The expected text is put together with QChar(0) because the helper above takes a
        // C string and would cut it off at the same place.
        QTest::newRow("NUL") << "brevanto://startThread?attachment=a.txt%00.png" << refused
                             << L("deep_link_not_a_file %@", {QStringLiteral("a.txt") + QChar(0) + QStringLiteral(".png")});
        // The name itself is plain and passes the name check; only following the link shows that
        // it leads out of the folder. The user gets the same message as for a bad name, while the
        // console line differs.
        QTest::newRow("link out of the folder") << "brevanto://startThread?attachment=escape.txt"
                                                << "Refusing attachment that resolves outside SharedFiles"
                                                << notAFile("escape.txt");
        // The folder exists, has a plain name and lies inside SharedFiles, so it gets past the
        // earlier checks and fails only when its data is read.
        QTest::newRow("folder, not a file") << "brevanto://startThread?attachment=sub" << "Cannot read file data"
                                            << L("deep_link_unreadable %@", {QStringLiteral("sub")});
    }
    // Every row runs against the same folder: a readable a.txt, a sub-folder, and a link to a file
    // outside. A refusal must return false, log its reason, set the failure text and change
    // nothing else.
    void refusedLinksLeaveEverythingAlone()
    {
        QFETCH(QString, url);
        QFETCH(QString, line);
        QFETCH(QString, told);
        DeepLinkFixture f;
        f.addFile(QStringLiteral("a.txt"), "a");
        QDir().mkpath(f.container + QStringLiteral("/SharedFiles/sub"));
        // A symbolic link may be made before its target exists; the secret file follows just
        // below.
        QFile::link(f.root.path() + QStringLiteral("/secret.txt"),
                    f.container + QStringLiteral("/SharedFiles/escape.txt"));
        QFile secret(f.root.path() + QStringLiteral("/secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        f.writeKeys(kAllKeys);
        // The spies count each emission, so they would also catch a value that was changed and
        // then put back.
        QSignalSpy listChanged(&f.state, &AppState::pendingAttachmentsChanged);
        QSignalSpy flagChanged(&f.state, &AppState::shouldNavigateToNewTaskChanged);

        QVERIFY(!f.handler.handle(url));
        QVERIFY2(f.hasLine(line), qPrintable(f.lines.join(u'\n')));
        QCOMPARE(f.handler.failure(), told);
        QCOMPARE(listChanged.count(), 0);
        QCOMPARE(flagChanged.count(), 0);
        QVERIFY(f.startedEnvironments.isEmpty());
        QSettings reread(f.defaults.fileName(), QSettings::IniFormat);
        // Unlike after a success, the keys must still be there.
        for (const QString &key : kAllKeys.keys())
            QVERIFY2(reread.contains(key), qPrintable(key));
    }

    // What is read is what was checked. Another program swaps the shared file for a link out of
    // the folder and back, over and over, while links are handled: whatever the timing, the file
    // outside is never read.
    void linkSwappedInAfterTheCheckIsNotFollowed()
    {
        DeepLinkFixture f;
        const QString shared = f.container + QStringLiteral("/SharedFiles/");
        QFile secret(f.root.path() + QStringLiteral("/secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        f.addFile(QStringLiteral("plain.txt"), "inside");
        // Thousands of rounds would otherwise pile their console lines up in the fixture's list.
        Console::setSink({});

        std::atomic<bool> stop = false;
        // The thread uses the fixture through references, so it must be joined before the test
        // returns. No QVERIFY may stand between here and join(): it would return early, and
        // destroying a thread that is still joinable ends the program. That is why a leak is
        // stored and checked only afterwards.
        std::thread swapper([&] {
            const QByteArray plain = QFile::encodeName(shared + QStringLiteral("plain.txt"));
            const QByteArray outside = QFile::encodeName(f.root.path() + QStringLiteral("/secret.txt"));
            const QByteArray spare = QFile::encodeName(shared + QStringLiteral("spare.txt"));
            const QByteArray target = QFile::encodeName(shared + QStringLiteral("a.txt"));
            // Making a link fails if spare.txt already exists, so each rename has to free that
            // name for the next step. The two kinds must alternate, because rename() does nothing
            // when both names are hard links to the same file, and spare.txt would then stay
            // behind.
            while (!stop) {
                // Each rename puts a whole file or a whole link at the name, never nothing.
                ::link(plain.constData(), spare.constData());
                ::rename(spare.constData(), target.constData());
                ::symlink(outside.constData(), spare.constData());
                ::rename(spare.constData(), target.constData());
            }
        });
        int handedOver = 0;
        QByteArray leaked;
        for (int round = 0; round < 3000 && leaked.isEmpty(); ++round) {
            // Empties the list so that the entry read below can only come from this round.
            f.state.setPendingAttachments({});
            // A refusal is a normal outcome here: a.txt may be the link at that moment, or not
            // exist yet in the first rounds.
            if (f.handler.handle(QStringLiteral("brevanto://startThread?attachment=a.txt"))) {
                ++handedOver;
                const QByteArray data = f.state.pendingAttachments().constFirst().data;
                if (data != "inside")
                    leaked = data;
            }
        }
        stop = true;
        swapper.join();
        QVERIFY2(leaked.isEmpty(), leaked.constData());
        // Without at least one accepted round, the check for a leak would pass having proved
        // nothing.
        QVERIFY(handedOver > 0);
    }

    // The console tells two cases apart: a folder that lacks the file is listed, and a folder that
    // is gone gets its own line. Both links are refused.
    void missingFileListsTheFolder()
    {
        DeepLinkFixture f;
        f.addFile(QStringLiteral("a.txt"), "a");
        QVERIFY(!f.handler.handle(QStringLiteral("brevanto://startThread?attachment=b.txt")));
        QVERIFY(f.hasLine(QStringLiteral("Files in SharedFiles: [\"a.txt\"]")));
        QDir(f.container + QStringLiteral("/SharedFiles")).removeRecursively();
        QVERIFY(!f.handler.handle(QStringLiteral("brevanto://startThread?attachment=b.txt")));
        QVERIFY(f.hasLine(QStringLiteral("Cannot list SharedFiles directory")));
    }

    // Extensions match in any case and names without a known one fall back to file. Only the last
    // path component counts, so "v1.png/readme" has no extension, and only its last dot, so
    // "photo.png.zip" is a zip.
    void kindByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("PDF in capitals") << "Report.PDF" << Kind::document;
        QTest::newRow("markdown") << "notes.md" << Kind::document;
        QTest::newRow("docx") << "letter.docx" << Kind::document;
        QTest::newRow("HEIC") << "IMG_0001.HEIC" << Kind::image;
        QTest::newRow("webp") << "a.webp" << Kind::image;
        QTest::newRow("jpeg") << "a.jpeg" << Kind::image;
        QTest::newRow("zip") << "archive.zip" << Kind::file;
        QTest::newRow("no dot") << "Makefile" << Kind::file;
        QTest::newRow("dot only in an earlier component") << "v1.png/readme" << Kind::file;
        QTest::newRow("last extension counts") << "photo.png.zip" << Kind::file;
    }
    void kindByExtension()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QCOMPARE(DeepLinkHandler::kindForName(name), kind);
    }

    // The set drops duplicates, so a size of 42 there too means that all names differ. Adding or
    // removing a name means changing both counts.
    void notificationNamesAreTheirIdentifiers()
    {
        QCOMPARE(MacNotification::all.size(), 42);
        QCOMPARE(MacNotification::macDetailViewChanged, QStringLiteral("macDetailViewChanged"));
        QCOMPARE(QSet<QString>(MacNotification::all.begin(), MacNotification::all.end()).size(), 42);
        for (const QString &name : MacNotification::all)
            QVERIFY(name.startsWith(QLatin1String("mac")));
    }
};

// Runs on a QCoreApplication, since nothing here needs a window. The include below brings in the
// moc code, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
