/*
 * Checks FilesManager's requests for listing, downloading, deleting, moving and making folders,
 * and the file list, current path, error and loading flag it publishes. Tests script a loopback
 * server, await the store's tasks and compare the request log with the published state.
 * loadFiles() publishes its result, whereas listFiles() just returns one. Paused answers let the
 * tests decide in which order overlapping listings end. The last tests leave the server alone and
 * check how an entry's kind, look and JSON form are worked out.
 */
#include "StoreFixture.h"

#include "service/FilesManager.h"

#include "model/FileNames.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// Holds the fields of an entry except "hasChildren", so tests can take one away, as the broken
// listing does, or rely on the absent one, as the round trip does.
QJsonObject fileJson(const QString &path, const QString &type = QStringLiteral("file"))
{
    return QJsonObject{{"path", path}, {"size", 1}, {"lastModified", "2026-01-01T00:00:00Z"}, {"type", type}};
}

// "count" is taken from the array, so the two cannot disagree in a scripted answer.
QJsonObject listing(const QString &path, const QJsonArray &files)
{
    return QJsonObject{{"environmentId", "E"}, {"path", path}, {"depth", 1}, {"files", files}, {"count", files.size()}};
}

// Keeps list order and duplicates, so a comparison also shows an entry removed once too often or
// too seldom.
QStringList pathsOf(const QList<EnvironmentFile> &files)
{
    QStringList out;
    for (const EnvironmentFile &file : files)
        out.append(file.path);
    return out;
}

} // namespace

class FilesManagerTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    // Runs before each row as well as each test, so a log comparison sees that row's requests
    // alone.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The expected texts are whole log lines: the method, a space, then the target as sent. One
    // path is escaped for two places, as a query value in the listing and as path segments in the
    // download.
    void requestAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("downloaded");
        // An empty path sends no "path" parameter. The download text of this row is not used,
        // because the test skips the download for an empty path.
        QTest::newRow("top folder") << "" << "GET /v1/environments/E/files?depth=1"
                                    << "GET /v1/environments/E/files/download/";
        // The slash stays plain in both places, since it separates folders; the space becomes %20.
        QTest::newRow("space") << "docs/my file.txt" << "GET /v1/environments/E/files?depth=1&path=docs/my%20file.txt"
                               << "GET /v1/environments/E/files/download/docs/my%20file.txt";
        // A name with query characters stays one value; it cannot add parameters.
        QTest::newRow("query characters") << "a&b=c" << "GET /v1/environments/E/files?depth=1&path=a%26b%3Dc"
                                          << "GET /v1/environments/E/files/download/a%26b%3Dc";
        // A bare question mark in the download address would end the path and begin a query, so it
        // is sent as %3F.
        QTest::newRow("semicolon and question mark") << "x;y?" << "GET /v1/environments/E/files?depth=1&path=x%3By%3F"
                                                     << "GET /v1/environments/E/files/download/x%3By%3F";
        // The accented letter is two bytes in UTF-8 and gives %C3%A9. The percent sign becomes
        // %25, or the server would read it as the start of an escape.
        QTest::newRow("accent and percent") << "é%.md" << "GET /v1/environments/E/files?depth=1&path=%C3%A9%25.md"
                                            << "GET /v1/environments/E/files/download/%C3%A9%25.md";
    }
    void requestAddresses()
    {
        QFETCH(QString, path);
        QFETCH(QString, listed);
        QFETCH(QString, downloaded);
        // The route is scripted without its query and answers repeatedly, since loadFiles() and
        // listFiles() both ask for it. The log keeps the query, which is where the escaping is
        // checked.
        f.server->always("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, listing(path, {})));
        if (!path.isEmpty())
            f.server->always("GET", downloaded.mid(4).toUtf8(), ScriptedAnswer::text(200, "bytes"));

        FilesManager store;
        await(store.loadFiles(QStringLiteral("E"), path, 1));
        QCOMPARE(await(store.listFiles(QStringLiteral("E"), path, 1)), QList<EnvironmentFile>());
        if (!path.isEmpty())
            QCOMPARE(await(store.downloadFile(QStringLiteral("E"), path)), QByteArray("bytes"));

        // Both listing calls must produce the very same address, so the line is expected twice.
        QStringList expected = {listed, listed};
        if (!path.isEmpty())
            expected.append(downloaded);
        QCOMPARE(f.log(), expected);
    }

    // A dot segment counts wherever it stands: alone, between folders or at the front. If sent, it
    // could be resolved on the way and name a path other than the one given.
    void dotSegmentsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent") << "..";
        QTest::newRow("inner parent") << "docs/../secrets";
        QTest::newRow("current") << "./a";
    }
    void dotSegmentsAreRefusedBeforeSending()
    {
        QFETCH(QString, path);
        FilesManager store;
        // loadFiles() is checked first because it also publishes its failure; a call before it
        // could blur where the error came from.
        QCOMPARE(expectThrow<APIError>(store.loadFiles(QStringLiteral("E"), path, 1)).kind(),
                 APIError::Kind::invalidURL);
        QVERIFY(!store.isLoading());
        QVERIFY(store.error());
        QCOMPARE(expectThrow<APIError>(store.listFiles(QStringLiteral("E"), path, 1)).kind(),
                 APIError::Kind::invalidURL);
        QCOMPARE(expectThrow<APIError>(store.downloadFile(QStringLiteral("E"), path)).kind(),
                 APIError::Kind::invalidURL);
        QCOMPARE(expectThrow<APIError>(store.deleteFile(QStringLiteral("E"), path)).kind(),
                 APIError::Kind::invalidURL);
        // No route is scripted in this test: the four calls have to fail before a request exists.
        QCOMPARE(f.server->requestCount(), 0);
    }

    void failedListingKeepsThePreviousFiles()
    {
        FilesManager store;
        f.server->enqueue("GET", "/v1/environments/E/files",
                          ScriptedAnswer::json(200, listing("", {fileJson("a.txt"), fileJson("src", "directory")})));
        await(store.loadFiles(QStringLiteral("E"), QString(), 1));
        QCOMPARE(pathsOf(store.files()), QStringList({"a.txt", "src"}));

        // An entry without "size" fails the whole answer.
        QJsonObject broken = fileJson("src/x");
        broken.remove("size");
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, listing("src", {broken})));
        // loadFiles() reports a failure twice, to its caller as an exception and to observers
        // through error().
        const APIError error = expectThrow<APIError>(store.loadFiles(QStringLiteral("E"), QStringLiteral("src"), 1));
        QCOMPARE(error.kind(), APIError::Kind::decodingError);
        // The files shown stay those of the folder they list: the top's, never under "src".
        QCOMPARE(pathsOf(store.files()), QStringList({"a.txt", "src"}));
        QCOMPARE(store.currentPath(), QString());
        QCOMPARE(store.error(), std::optional<QString>(error.description()));
        QVERIFY(!store.isLoading());

        // listFiles never touches the published state, failing or not.
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::text(404, ""));
        expectThrow<APIError>(store.listFiles(QStringLiteral("E"), QStringLiteral("other"), 1));
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, listing("", {})));
        QVERIFY(await(store.listFiles(QStringLiteral("E"), QStringLiteral("other"), 1)).isEmpty());
        QCOMPARE(pathsOf(store.files()), QStringList({"a.txt", "src"}));
        QCOMPARE(store.currentPath(), QString());
        // This is still the decoding error from loadFiles(): the 404 did not replace it and the
        // good listFiles() call did not clear it.
        QCOMPARE(store.error(), std::optional<QString>(error.description()));

        // A successful listing clears the error and replaces the files, also with none, and the
        // folder with them.
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, listing("src", {})));
        await(store.loadFiles(QStringLiteral("E"), QStringLiteral("src"), 1));
        QVERIFY(store.files().isEmpty());
        QCOMPARE(store.currentPath(), QStringLiteral("src"));
        QVERIFY(!store.error());
    }

    // The latest loadFiles() call owns the published state. An older call that ends later, or that
    // fails first, must change nothing, or the list and the current path could belong to different
    // folders.
    void aListingOvertakenByALaterOneIsDropped()
    {
        FilesManager store;
        f.server->enqueue("GET", "/v1/environments/E/files",
                          ScriptedAnswer::json(200, listing("old", {fileJson("old/a")})).pauseBeforeHead());
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::json(200, listing("new", {fileJson("new/b")})));

        // The older answer arrives after the newer one: it must not show old entries under "new".
        QCoro::Task<> older = store.loadFiles(QStringLiteral("E"), QStringLiteral("old"), 1);
        // Waiting here ties the paused answer to the older request. Were both sent at once, the
        // newer one might take it.
        QVERIFY(f.server->waitForPause());
        await(store.loadFiles(QStringLiteral("E"), QStringLiteral("new"), 1));
        f.server->resume();
        await(std::move(older));
        QCOMPARE(pathsOf(store.files()), QStringList({"new/b"}));
        QCOMPARE(store.currentPath(), QStringLiteral("new"));
        // The older call has ended too by now, so its late end did not leave the flag set.
        QVERIFY(!store.isLoading());

        // An older failure ending first, for a folder no longer asked for, neither sets the error
        // nor clears the flag of the call still running; its own call ends quietly.
        f.server->enqueue("GET", "/v1/environments/E/files", ScriptedAnswer::text(404, "").pauseBeforeHead());
        f.server->enqueue("GET", "/v1/environments/E/files",
                          ScriptedAnswer::json(200, listing("c", {fileJson("c/1")})).pauseBeforeHead());
        QCoro::Task<> failing = store.loadFiles(QStringLiteral("E"), QStringLiteral("gone"), 1);
        QCoro::Task<> latest = store.loadFiles(QStringLiteral("E"), QStringLiteral("c"), 1);
        // Two requests came from the first half and two from here, so 4 means that both new ones
        // have reached the server before an answer is let go.
        QVERIFY(f.server->waitForRequests(4));
        // Each resume() lets one held answer go: the 404 now, the listing for "c" at the second
        // call below.
        f.server->resume();
        await(std::move(failing));
        QVERIFY(!store.error());
        // The flag belongs to the call for "c", which is still waiting. Clearing it when the older
        // call ends would show a finished load too early.
        QVERIFY(store.isLoading());
        QCOMPARE(pathsOf(store.files()), QStringList({"new/b"}));
        f.server->resume();
        await(std::move(latest));
        QCOMPARE(pathsOf(store.files()), QStringList({"c/1"}));
        QVERIFY(!store.isLoading());
    }

    // Deleting compares whole paths. "docs" takes away both entries of that name, folder and file,
    // but not "docs/a.md", which merely begins with it.
    void deleteRemovesEveryEqualPathOnly()
    {
        FilesManager store;
        f.server->enqueue("GET", "/v1/environments/E/files",
                          ScriptedAnswer::json(200, listing("", {fileJson("docs", "directory"), fileJson("docs/a.md"),
                                                                 fileJson("café.txt"), fileJson("docs")})));
        await(store.loadFiles(QStringLiteral("E"), QString(), 1));
        // Created after the load, so it counts the changes made by deletions alone.
        QSignalSpy changes(&store, &FilesManager::filesChanged);

        // The second target spells the accent as a plain "e" followed by the combining mark,
        // %CC%81 in UTF-8. The request keeps the caller's spelling, although the list holds the
        // single-character form.
        for (const char *target : {"/v1/environments/E/files/docs", "/v1/environments/E/files/cafe%CC%81.txt",
                                   "/v1/environments/E/files/not/listed"})
            f.server->always("DELETE", target, ScriptedAnswer::json(200, QJsonObject()));
        await(store.deleteFile(QStringLiteral("E"), QStringLiteral("docs")));
        QCOMPARE(pathsOf(store.files()), QStringList({"docs/a.md", "café.txt"}));
        // Two entries went but one signal came: the list changes in one step.
        QCOMPARE(changes.count(), 1);

        // The same name with the accent written as a combining mark names the same entry.
        await(store.deleteFile(QStringLiteral("E"), QStringLiteral("cafe\u0301.txt")));
        QCOMPARE(pathsOf(store.files()), QStringList({"docs/a.md"}));

        await(store.deleteFile(QStringLiteral("E"), QStringLiteral("not/listed")));
        QCOMPARE(pathsOf(store.files()), QStringList({"docs/a.md"}));
        // Still 2, one for each deletion that matched. Deleting a path that is not listed reaches
        // the server but signals no change.
        QCOMPARE(changes.count(), 2);
        // mid(1) skips the listing request that filled the store.
        QCOMPARE(f.log().mid(1), QStringList({"DELETE /v1/environments/E/files/docs",
                                              "DELETE /v1/environments/E/files/cafe%CC%81.txt",
                                              "DELETE /v1/environments/E/files/not/listed"}));

        // A refused deletion leaves its entry in place, so the list does not lose a file that the
        // server still has.
        f.server->enqueue("DELETE", "/v1/environments/E/files/docs/a.md", ScriptedAnswer::text(403, "no"));
        expectThrow<APIError>(store.deleteFile(QStringLiteral("E"), QStringLiteral("docs/a.md")));
        QCOMPARE(pathsOf(store.files()), QStringList({"docs/a.md"}));
    }

    // Neither call edits the list or asks for a new one, so a caller that wants to see the result
    // has to load the folder again.
    void makeFolderAndMoveSendPlainPathsAndChangeNothing()
    {
        FilesManager store;
        f.server->always("POST", "/v1/environments/E/files/mkdir", ScriptedAnswer::json(200, QJsonObject()));
        f.server->always("POST", "/v1/environments/E/files/move", ScriptedAnswer::json(200, QJsonObject()));
        QSignalSpy changes(&store, &FilesManager::filesChanged);
        // Paths as a text field hands them over: text on the heap, here also held by a second
        // copy. A call that releases the text once too often leaves that copy alone with it
        // (and frees it under the caller's feet a moment later).
        const QString folder = QString::fromUtf8("new folder/é");
        const QString from = QString::fromUtf8("a b.txt");
        const QString to = QString::fromUtf8("docs/a b.txt");
        const QStringList copies{folder, from, to};
        await(store.createDirectory(QStringLiteral("E"), folder));
        await(store.moveFile(QStringLiteral("E"), from, to));
        // Each text has two holders, the local variable and the list, so it counts as shared. One
        // release too many would bring the count from 2 to 1 and make isDetached() true. The loop
        // takes references because a copy would raise the count again and hide this.
        for (const QString &copy : copies)
            QVERIFY2(!copy.isDetached(), qPrintable(copy));
        // Paths in a JSON body go as they are, with the space and the accent unescaped, unlike
        // those in an address.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(0)), QJsonObject({{"path", "new folder/é"}}));
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(1)),
                 QJsonObject({{"sourcePath", "a b.txt"}, {"destPath", "docs/a b.txt"}}));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!store.isLoading());
    }

    // The load is under way when the reset comes. Its answer must not bring back the files or the
    // folder, and its await ends without an exception.
    void resetForgetsTheListing()
    {
        FilesManager store;
        f.server->enqueue("GET", "/v1/environments/E/files",
                          ScriptedAnswer::json(200, listing("src", {fileJson("src/a")})).pauseBeforeHead());
        QCoro::Task<> load = store.loadFiles(QStringLiteral("E"), QStringLiteral("src"), 1);
        QVERIFY(f.server->waitForPause());
        ResetRegistry::runAll();
        f.server->resume();
        await(std::move(load));
        QVERIFY(store.files().isEmpty());
        QVERIFY(store.currentPath().isEmpty());
        QVERIFY(!store.isLoading());
    }

    // An exact type of "directory" decides first. Otherwise the kind comes from the text after the
    // last dot in the last part of the path, whatever its case. No extension, or one not known,
    // gives "other".
    void fileKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("no extension") << "README" << "file" << int(FileKind::other);
        QTest::newRow("Makefile") << "build/Makefile" << "file" << int(FileKind::other);
        QTest::newRow("upper-case extension") << "photo.JPG" << "file" << int(FileKind::image);
        // The extension is "gz", not "tar.gz", and has no kind of its own.
        QTest::newRow("last extension only") << "archive.tar.gz" << "file" << int(FileKind::other);
        // The slash at the end is ignored, so the name is still "notes.txt" and not empty.
        QTest::newRow("trailing slash") << "notes.txt/" << "file" << int(FileKind::text);
        QTest::newRow("nested") << "scripts/run.sh" << "file" << int(FileKind::shell);
        QTest::newRow("directory wins over name") << "lib.py" << "directory" << int(FileKind::directory);
        // The type is compared with its case, so "Directory" is treated as a file and ".py"
        // decides.
        QTest::newRow("Directory is not directory") << "lib.py" << "Directory" << int(FileKind::python);
        // The only dot belongs to the folder "v1.2"; read from the whole path, the extension would
        // be "2/LICENSE".
        QTest::newRow("dot in folder name only") << "v1.2/LICENSE" << "file" << int(FileKind::other);
        QTest::newRow("empty extension") << "file." << "file" << int(FileKind::other);
        // A leading dot marks a hidden name and starts no extension, so ".md" has none. The rule
        // looks at the last part alone: ".cache/a.png" below is still an image.
        QTest::newRow("hidden file") << ".md" << "file" << int(FileKind::other);
        QTest::newRow("hidden file named like an image") << ".png" << "file" << int(FileKind::other);
        QTest::newRow("image in a hidden folder") << ".cache/a.png" << "file" << int(FileKind::image);
        // From here on the rows mostly cover the remaining kinds and other spellings, such as
        // "tsx" for javascript, "htm" for html and "zsh" for shell.
        QTest::newRow("tsx") << "App.tsx" << "file" << int(FileKind::javascript);
        QTest::newRow("yml") << "ci.yml" << "file" << int(FileKind::yaml);
        QTest::newRow("htm") << "index.htm" << "file" << int(FileKind::html);
        QTest::newRow("markdown") << "a.markdown" << "file" << int(FileKind::markdown);
        QTest::newRow("pdf") << "a.pdf" << "file" << int(FileKind::pdf);
        QTest::newRow("swift") << "a.swift" << "file" << int(FileKind::swift);
        QTest::newRow("css") << "a.css" << "file" << int(FileKind::css);
        QTest::newRow("json") << "a.json" << "file" << int(FileKind::json);
        QTest::newRow("log") << "a.log" << "file" << int(FileKind::text);
        QTest::newRow("zsh") << "a.zsh" << "file" << int(FileKind::shell);
    }
    void fileKind()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(int, kind);
        const EnvironmentFile entry = EnvironmentFile::fromJson(fileJson(path, type));
        // The image test after this gets the path without the type, so it is compared for plain
        // files alone; a directory named like an image would make the two disagree.
        QCOMPARE(int(entry.fileKind()), kind);
        // The previews' image test reads the name by the same rule.
        if (type == QLatin1String("file"))
            QCOMPARE(isImageFile(path), kind == int(FileKind::image));
    }

    // Two kinds may share an icon or a colour. The pairs checked here differ in the other one, so
    // they can still be told apart.
    void fileKindLooks()
    {
        // The rows of the table above expect each of these 14 kinds at least once. A new kind
        // changes this number and needs a row there.
        QCOMPARE(FileKind::allCases().size(), 14);
        QCOMPARE(FileKind(FileKind::json).iconName(), FileKind(FileKind::javascript).iconName());
        QVERIFY(FileKind(FileKind::json).color() != FileKind(FileKind::javascript).color());
        QCOMPARE(FileKind(FileKind::text).color(), FileKind(FileKind::other).color());
        QVERIFY(FileKind(FileKind::text).iconName() != FileKind(FileKind::other).iconName());
        QCOMPARE(FileKind(FileKind::directory).iconName(), QStringLiteral("folder.fill"));
        QCOMPARE(FileKind(FileKind::directory).color(), QColor::fromRgb(0, 128, 247));
        QCOMPARE(FileKind(FileKind::image).iconName(), QStringLiteral("photo"));
        QCOMPARE(FileKind(FileKind::image).color(), QColor(Qt::white));
        QCOMPARE(FileKind(FileKind::other).iconName(), QStringLiteral("doc"));
    }

    // "hasChildren" has three states: true, false and not given. Not given must survive reading
    // and writing, without turning into false.
    void entryWithoutHasChildrenRoundTrips()
    {
        const QJsonObject json = fileJson("a");
        const EnvironmentFile entry = EnvironmentFile::fromJson(json);
        QVERIFY(!entry.hasChildren);
        // The key is left out again on writing, since the JSON read had none.
        QCOMPARE(entry.toJson(), json);
        QJsonObject withNull = json;
        withNull.insert("hasChildren", QJsonValue::Null);
        // An explicit null reads as not given, so it equals the entry without the key.
        QCOMPARE(EnvironmentFile::fromJson(withNull), entry);

        // Absent and false are different entries, also to a hash.
        EnvironmentFile withFalse = entry;
        withFalse.hasChildren = false;
        QVERIFY(!(withFalse == entry));
        // Unequal entries may share a hash in general; this pair must not, which shows that the
        // field takes part in the hash.
        QVERIFY(qHash(withFalse) != qHash(entry));
        // false is written out; leaving it out would read back as not given.
        QCOMPARE(withFalse.toJson().value("hasChildren"), QJsonValue(false));
    }
};

// As in the test above, the event loop comes from QTEST_MAIN and the moc file has to follow the
// class.
QTEST_MAIN(FilesManagerTest)
#include "tst_files_manager.moc"
