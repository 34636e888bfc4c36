/*
 * Checks how the composer's attachments come to be and how they reach the service. Files chosen
 * from the workspace become items without an upload, while photos and documents go through
 * AttachmentUploader to a loopback peer, whose recorded requests are taken apart again and
 * compared with the signals the uploader sent. A fixture is set up before each case and taken down
 * after it, with a clock the cases move by hand. An upload needs two routes on the peer, the
 * folder listing and the upload itself. The remaining cases drive the chips, the menu sheets and
 * the skills sheet with simulated mouse clicks.
 */
#include "../service/StoreFixture.h"
#include "Pictures.h"

#include "thread_screen/AttachFilesSheet.h"
#include "thread_screen/AttachmentItem.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/AttachmentUploader.h"
#include "thread_screen/PlusMenuSheet.h"
#include "thread_screen/SkillsSelectionSheet.h"

#include "platform/Catalog.h"
#include "platform/Console.h"
#include "service/APIError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// One part of a multipart form, read the way a server reads it.
struct FormPart {
    QByteArray name;
    // Empty for a part without a filename parameter, such as the one holding the path.
    QByteArray fileName;
    // The raw bytes after the blank line, without the line break before the next delimiter, which
    // belongs to the delimiter.
    QByteArray content;
};

// Walks the body from one delimiter to the next and keeps the parts in the order they were sent.
// It stops at the closing delimiter, at a head without a blank line behind it, or at a part no
// delimiter follows; what was read until then is returned. A body that lacks the boundary gives an
// empty list.
QList<FormPart> formParts(const RecordedRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    // In the body a delimiter is the header's boundary with two dashes in front: "boundary=abc"
    // gives "--abc". The 9 is the length of "boundary="; all that follows is taken, so this
    // parameter has to come last and stand without quotes.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    QList<FormPart> parts;
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        from += boundary.size();
        // Two dashes right behind a delimiter close the form. Behind any other delimiter comes a
        // line break, the two bytes skipped below.
        if (request.body.mid(from, 2) == "--")
            break;
        from += 2;
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", from);
        const qsizetype next = request.body.indexOf("\r\n" + boundary, headEnd);
        if (headEnd < 0 || next < 0)
            break;
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimming below removes.
        const QList<QByteArray> headLines = request.body.mid(from, headEnd - from).split('\n');
        FormPart part;
        for (QByteArray line : headLines) {
            line = line.trimmed();
            if (!line.toLower().startsWith("content-disposition:"))
                continue;
            // Parameters end at a ";" outside quotes; a quoted value ends at its closing quote.
            qsizetype at = line.indexOf(';');
            // Each round starts with at on a ";" and reads one parameter. For form-data;
            // name="file"; filename="a.txt" the first round gives name and the second filename;
            // then no ";" is left, at becomes -1 and the loop ends.
            while (at >= 0 && at < line.size()) {
                ++at;
                while (at < line.size() && line.at(at) == ' ')
                    ++at;
                const qsizetype equals = line.indexOf('=', at);
                if (equals < 0)
                    break;
                const QByteArray key = line.mid(at, equals - at);
                QByteArray value;
                at = equals + 1;
                if (line.mid(at, 1) == "\"") {
                    // The value ends at the very next quote, and no escape is honoured. A raw
                    // quote within a file name would therefore cut the name short and leave its
                    // rest to be read as further parameters, which is what
                    // documentUploadWithAHostileName needs to be able to notice.
                    const qsizetype close = line.indexOf('"', at + 1);
                    value = line.mid(at + 1, close - at - 1);
                    at = close + 1;
                } else {
                    const qsizetype end = line.indexOf(';', at);
                    // A length of -1 takes the rest of the line, for an unquoted value that is the
                    // last parameter.
                    value = line.mid(at, end < 0 ? -1 : end - at);
                    at = end < 0 ? line.size() : end;
                }
                // A parameter given twice keeps its last value, so a second name slipped into the
                // head would show as the part's name.
                if (key == "name")
                    part.name = value;
                else if (key == "filename")
                    part.fileName = value;
                at = line.indexOf(';', at);
            }
        }
        // The 4 is the length of the blank line's two line breaks, both here and in the length of
        // the content.
        part.content = request.body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Moves past the line break only, so that from stands on the next delimiter, which the top
        // of the loop then skips.
        from = next + 2;
    }
    return parts;
}

EnvironmentFile entry(const QString &path, const QString &type = QStringLiteral("file"))
{
    EnvironmentFile file;
    file.path = path;
    file.type = type;
    return file;
}

// A folder listing of the workspace's top holding `names`.
ScriptedAnswer listing(const QStringList &names = {})
{
    QJsonArray files;
    for (const QString &name : names)
        files.append(QJsonObject{{"path", name}, {"size", 1}, {"lastModified", "2026-01-10T09:30:00.000Z"}, {"type", "file"}});
    // The body names env-1 whatever route it is served under; uploadAddressEncodesTheEnvironment
    // serves it for another environment.
    return ScriptedAnswer::json(200, QJsonObject{{"environmentId", "env-1"}, {"path", ""}, {"depth", 1},
                                                 {"files", files}, {"count", files.size()}});
}

// The uploads among the requests a peer received, in order.
QList<RecordedRequest> uploadsOf(const LoopbackServer &server)
{
    // The method alone tells uploads apart here, since the listings and thumbnail downloads of
    // these cases are GET requests.
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : server.requests()) {
        if (request.method == "POST")
            out.append(request);
    }
    return out;
}

QStringList workspacePaths(const QList<AttachmentItem> &items)
{
    // An item without a path gets a mark of its own, which keeps the positions in step with the
    // items and sets a missing path apart from an empty one.
    QStringList out;
    for (const AttachmentItem &item : items)
        out.append(item.workspacePath.value_or(QStringLiteral("<none>")));
    return out;
}

} // namespace

// The composer's attachments: the items each road makes, the uploads against a loopback peer,
// and the menu and skills sheets.
class ComposerAttachmentsTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // Lives as long as the test object, so all cases share the folder and a file is written over
    // by the next one of its name. No case may write missing.txt here: failuresAddNothingAndSayWhy
    // needs it to be absent.
    QTemporaryDir disk;

    // Returns the address of a file that is complete on disk: the QFile is closed, and with that
    // flushed, as the function returns, before an upload can read it. A failure to open ends the
    // whole program, because the check macros of the test library cannot be used in a function
    // that returns a value.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(disk.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }

private Q_SLOTS:
    // Runs once, before the first case, so that the data root is in place before any fixture is
    // set up.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init()
    {
        // Runs before every case and every data row, so each starts with fresh routes. A case that
        // needs other names in the workspace sets the same listing route again after this, as
        // attachmentsTakeFreeNames does.
        f.setUp();
        // Every upload first reads the names at the top of the workspace.
        f.server->always("GET", "/v1/environments/env-1/files", listing());
    }
    void cleanup() { f.tearDown(); }

    void workspaceFilesAreAddedOncePerExactPath()
    {
        // One item has a workspace path from its upload and the other has none. The second must
        // stay where it is and match none of the entries.
        QList<AttachmentItem> items;
        AttachmentItem upload = AttachmentItem::fromUpload(QStringLiteral("a.txt"), AttachmentItem::AttachmentType::file, {});
        AttachmentItem handed;
        handed.name = QStringLiteral("loose");
        items = {upload, handed};

        // Five entries make three items: a.txt is held already, and the second docs/a.txt repeats
        // an entry of the same call, so entries must be compared with those just added as well.
        // The new items go behind the old ones in the order of the entries.
        const qsizetype added = appendWorkspaceFiles(
            items, {entry("docs/a.txt"), entry("a.txt"), entry("docs/a.txt"), entry("/docs/a.txt"), entry("img/b.PNG")});
        // "a.txt" is already there as an upload's bare name; "/docs/a.txt" is another text.
        QCOMPARE(added, 3);
        QCOMPARE(workspacePaths(items), QStringList({"a.txt", "<none>", "docs/a.txt", "/docs/a.txt", "img/b.PNG"}));
        QCOMPARE(items.at(2).name, QStringLiteral("a.txt"));
        QCOMPARE(items.at(2).type, AttachmentItem::AttachmentType::file);
        QCOMPARE(items.at(4).name, QStringLiteral("b.PNG"));
        QCOMPARE(items.at(4).type, AttachmentItem::AttachmentType::image);
        // An item made from the workspace starts without bytes; its chip fetches the picture by
        // itself.
        QVERIFY(!items.at(4).imageData);

        // Choosing the same files again adds nothing.
        QCOMPARE(appendWorkspaceFiles(items, {entry("docs/a.txt"), entry("img/b.PNG")}), 0);
        QCOMPARE(items.size(), 5);
    }

    void documentImageByExtension_data()
    {
        // The rows fix three rules: case does not matter, only the last extension counts
        // (a.png.txt is a text), and a name needs something besides a leading period before the
        // extension. An svg counts as a plain file.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::newRow("capital PNG") << "Scan.PNG" << true;
        QTest::newRow("jpeg") << "holiday.jpeg" << true;
        QTest::newRow("heif") << "a.heif" << true;
        QTest::newRow("webp") << "a.webp" << true;
        QTest::newRow("svg") << "drawing.svg" << false;
        QTest::newRow("pdf") << "report.pdf" << false;
        QTest::newRow("no extension") << "png" << false;
        QTest::newRow("extension inside the name") << "a.png.txt" << false;
        // A name whose only period leads it is a hidden file without an extension.
        QTest::newRow("hidden file named like an extension") << ".png" << false;
        QTest::newRow("hidden file with an extension") << ".scan.png" << true;
    }

    void documentImageByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QCOMPARE(AttachmentItem::isImageFileName(name), image);
    }

    void thumbnailPaths_data()
    {
        // One leading slash goes first, then a leading "workspace/". So /workspace/img/a.png
        // becomes workspace/img/a.png and then img/a.png, while //workspace/a.png keeps its second
        // slash, no longer starts with "workspace/" and stays /workspace/a.png.
        QTest::addColumn<QString>("workspacePath");
        QTest::addColumn<QString>("downloaded");
        QTest::newRow("absolute in workspace") << "/workspace/img/a.png" << "img/a.png";
        QTest::newRow("relative workspace") << "workspace/a.png" << "a.png";
        QTest::newRow("other absolute") << "/data/a.png" << "data/a.png";
        QTest::newRow("bare upload name") << "photo_1768469400.png" << "photo_1768469400.png";
        QTest::newRow("only one slash dropped") << "//workspace/a.png" << "/workspace/a.png";
        QTest::newRow("workspace only at the start") << "img/workspace/a.png" << "img/workspace/a.png";
    }

    void thumbnailPaths()
    {
        QFETCH(QString, workspacePath);
        QFETCH(QString, downloaded);
        QCOMPARE(AttachmentItem::thumbnailPath(workspacePath), downloaded);
    }

    void thumbnailDownloadOnlyForImagesWithoutBytes()
    {
        AttachmentItem image = AttachmentItem::fromWorkspace(entry("img/a.png"));
        QVERIFY(image.needsThumbnailDownload());
        // Having bytes is what counts, not whether they decode; otherwise a broken picture would
        // be fetched although its bytes are already there.
        image.imageData = QByteArray("not an image");
        QVERIFY(!image.needsThumbnailDownload()); // undecodable bytes show the icon, nothing more
        QVERIFY(!AttachmentItem::fromWorkspace(entry("a.txt")).needsThumbnailDownload());
        // An image without a workspace path has nothing to ask the service for.
        AttachmentItem noPath;
        noPath.type = AttachmentItem::AttachmentType::image;
        QVERIFY(!noPath.needsThumbnailDownload());
    }

    void photoNamesFollowTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<QString>("name");
        const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                             "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 43);
        // The literal is split because the f of ftyp is a hex digit and would be read as part of
        // the escape before it. The length is given because the bytes contain zeros, at which a
        // plain C string would end.
        const QByteArray heic("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic", 24);
        const QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
        QTest::newRow("png") << pngBytes() << 1 << "photo_1768469400.png";
        QTest::newRow("gif") << gif << 1 << "photo_1768469400.gif";
        // The name is expected to end in .jpg although the bytes are HEIC: among these rows only
        // PNG and GIF bytes get an extension of their own.
        QTest::newRow("heic") << heic << 1 << "photo_1768469400.jpg";
        QTest::newRow("jpeg") << jpeg << 1 << "photo_1768469400.jpg";
        QTest::newRow("png named like a gif is still png") << pngBytes() << 1 << "photo_1768469400.png";
        // The ordinal shows only from 2 on: the first photo of a second has no suffix, the second
        // ends in _2.
        QTest::newRow("second in the second") << pngBytes() << 2 << "photo_1768469400_2.png";
        QTest::newRow("third in the second") << gif << 3 << "photo_1768469400_3.gif";
    }

    void photoNamesFollowTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, ordinal);
        QFETCH(QString, name);
        QCOMPARE(AttachmentUploader::photoFileName(bytes, 1768469400, ordinal), name);
    }

    void twoPhotosInOneSecondGetTwoNames()
    {
        f.server->always("POST", "/v1/environments/env-1/files/upload", ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        AttachmentUploader uploader;
        QList<AttachmentItem> arrived;
        connect(&uploader, &AttachmentUploader::uploaded, this, [&](const AttachmentItem &item) { arrived.append(item); });
        QSignalSpy failed(&uploader, &AttachmentUploader::failed);

        const QByteArray png = pngBytes();
        // The picked file's own name says nothing about what it is.
        const QUrl picked = writeFile(QStringLiteral("IMG_0001.GIF"), png);
        // The uploads run one after the other. The clock stands still between the first two, which
        // therefore share a second and differ by ordinal; the advance gives the third a new
        // second, and its name starts again without a suffix.
        await(uploader.uploadPhoto(QStringLiteral("env-1"), picked));
        await(uploader.uploadPhoto(QStringLiteral("env-1"), picked));
        f.clock->advance(std::chrono::seconds(1));
        await(uploader.uploadPhoto(QStringLiteral("env-1"), picked));

        QCOMPARE(failed.count(), 0);
        // Read after the advance, so this is the third photo's second, and the first two belong to
        // the one before it.
        const qint64 seconds = f.clock->now().toSecsSinceEpoch();
        QStringList sentNames;
        for (const RecordedRequest &request : uploadsOf(*f.server)) {
            const QList<FormPart> parts = formParts(request);
            // The order is part of the check: the folder comes first and the file second.
            QCOMPARE(parts.size(), 2);
            QCOMPARE(parts.at(0).name, QByteArray("path"));
            QCOMPARE(parts.at(0).content, QByteArray()); // the top of the workspace
            QCOMPARE(parts.at(1).name, QByteArray("file"));
            QCOMPARE(parts.at(1).content, png);
            sentNames.append(QString::fromUtf8(parts.at(1).fileName));
        }
        const QString first = QStringLiteral("photo_") + QString::number(seconds - 1);
        QCOMPARE(sentNames, QStringList({first + ".png", first + "_2.png",
                                         QStringLiteral("photo_") + QString::number(seconds) + ".png"}));
        QCOMPARE(arrived.size(), 3);
        for (qsizetype i = 0; i < arrived.size(); ++i) {
            // The chip must carry the name that was sent, not that of the picked file, since the
            // workspace knows the photo only by the sent one.
            QCOMPARE(arrived.at(i).name, sentNames.at(i));
            QCOMPARE(arrived.at(i).workspacePath, std::optional<QString>(sentNames.at(i)));
            QCOMPARE(arrived.at(i).type, AttachmentItem::AttachmentType::image);
            QCOMPARE(arrived.at(i).imageData, std::optional<QByteArray>(png));
        }
        QCOMPARE(uploader.pendingCount(), 0);
    }

    // The environment id is one encoded segment of the upload address, as in every other
    // request: it can never name another path.
    void uploadAddressEncodesTheEnvironment()
    {
        // The fixture's listing covers env-1 only, and an upload reads the listing first, so this
        // environment needs its own. The space becomes %20 and each slash %2F, while the dots
        // stay: encoded like this, they are part of one segment and not a step up.
        f.server->always("GET", "/v1/environments/env%201%2F..%2Fother/files", listing());
        f.server->always("POST", "/v1/environments/env%201%2F..%2Fother/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        AttachmentUploader uploader;
        QSignalSpy failed(&uploader, &AttachmentUploader::failed);
        // A document and a photo are both sent, because each has its own method and both must
        // build the same address.
        await(uploader.uploadDocument(QStringLiteral("env 1/../other"), writeFile(QStringLiteral("a.txt"), "a")));
        await(uploader.uploadPhoto(QStringLiteral("env 1/../other"), writeFile(QStringLiteral("b.png"), pngBytes())));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(uploadsOf(*f.server).size(), 2);
        for (const RecordedRequest &request : uploadsOf(*f.server))
            QCOMPARE(request.target, QByteArray("/v1/environments/env%201%2F..%2Fother/files/upload"));
    }

    void documentUploadWithAHostileName()
    {
        f.server->always("POST", "/v1/environments/env 1/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        f.server->always("POST", "/v1/environments/env-1/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        AttachmentUploader uploader;
        QList<AttachmentItem> arrived;
        connect(&uploader, &AttachmentUploader::uploaded, this, [&](const AttachmentItem &item) { arrived.append(item); });

        // A name that would end the parameter early and smuggle in a part of its own.
        const QString hostile = QString::fromUtf8("r\u00e9sum\u00e9\"; name=\"path\".pdf");
        await(uploader.uploadDocument(QStringLiteral("env-1"), writeFile(hostile, "%PDF-1.4 body")));
        await(uploader.uploadDocument(QStringLiteral("env-1"), writeFile(QStringLiteral("Scan.PNG"), pngBytes())));

        const QList<FormPart> parts = formParts(uploadsOf(*f.server).at(0));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).name, QByteArray("path"));
        QCOMPARE(parts.at(0).content, QByteArray());
        QCOMPARE(parts.at(1).name, QByteArray("file"));
        // The quotes arrive as %22, so the parser reads the name to its end. Sent raw, the file
        // name would end after the second é, and the name="path" behind it would replace the
        // part's name.
        QCOMPARE(parts.at(1).fileName, QString::fromUtf8("r\u00e9sum\u00e9%22; name=%22path%22.pdf").toUtf8());
        QCOMPARE(parts.at(1).content, QByteArray("%PDF-1.4 body"));

        QCOMPARE(arrived.size(), 2);
        // The encoding is for the form only; the item keeps the name as it stands on disk.
        QCOMPARE(arrived.at(0).name, hostile);
        QCOMPARE(arrived.at(0).type, AttachmentItem::AttachmentType::file);
        QVERIFY(!arrived.at(0).imageData);
        QCOMPARE(arrived.at(1).name, QStringLiteral("Scan.PNG"));
        // Sent as a document, a picture still becomes an image item with its bytes, because the
        // extension decides the type.
        QCOMPARE(arrived.at(1).type, AttachmentItem::AttachmentType::image);
        QCOMPARE(arrived.at(1).imageData, std::optional<QByteArray>(pngBytes()));
    }

    // A document of many megabytes goes up from the disk as it is read: the service gets every
    // byte, and the chip keeps none of them (a picture keeps its bytes, for its thumbnail).
    void aLargeDocumentGoesUpFromTheDisk()
    {
        f.server->always("POST", "/v1/environments/env-1/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        AttachmentUploader uploader;
        QList<AttachmentItem> arrived;
        connect(&uploader, &AttachmentUploader::uploaded, this, [&](const AttachmentItem &item) { arrived.append(item); });
        // Three bytes over 5 MiB, so the last block read is a short one for any even block size.
        QByteArray bytes(5 * 1024 * 1024 + 3, Qt::Uninitialized);
        // Neighbouring bytes follow a pattern, 0, 30, 61 and so on, that repeats only after 65536
        // bytes. A constant fill would hide bytes that moved; here a shift by less than that
        // length changes the content.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 8);
        await(uploader.uploadDocument(QStringLiteral("env-1"), writeFile(QStringLiteral("dump.bin"), bytes)));
        const QList<FormPart> parts = formParts(uploadsOf(*f.server).at(0));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1).fileName, QByteArray("dump.bin"));
        QVERIFY(parts.at(1).content == bytes);
        QCOMPARE(arrived.size(), 1);
        QVERIFY(!arrived.at(0).imageData);
    }

    // An attachment never replaces a file: every message keeps what it was sent with. Names the
    // workspace holds, names of uploads still on their way, and names sent already that a listing
    // does not show yet, are taken; the file takes the first free one, a photo the next free
    // photo name.
    void attachmentsTakeFreeNames()
    {
        f.clock->advance(std::chrono::hours(1)); // a second no other photo of this process had
        const QString second = QString::number(f.clock->now().toSecsSinceEpoch());
        // Takes the place of the empty listing from init. It holds the first two names for the
        // notes and the plain photo name of the current second, so the first free ones are "notes
        // 3.txt" and the photo name ending in _2.
        f.server->always("GET", "/v1/environments/env-1/files",
                         listing({QStringLiteral("notes.txt"), QStringLiteral("notes 2.txt"),
                                  QStringLiteral("photo_") + second + QStringLiteral(".png")}));
        f.server->always("POST", "/v1/environments/env-1/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        AttachmentUploader uploader;
        QStringList arrived;
        connect(&uploader, &AttachmentUploader::uploaded, this, [&](const AttachmentItem &item) {
            arrived.append(item.name + QStringLiteral(" at ") + item.workspacePath.value_or(QString()));
        });
        QSignalSpy failed(&uploader, &AttachmentUploader::failed);

        // Two of one name picked at once: neither sees the other in the listing.
        QTemporaryDir other;
        // One folder cannot hold two files of one name, so the second notes.txt lies in another.
        QFile elsewhere(other.filePath(QStringLiteral("notes.txt")));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.write("other notes");
        // Closing writes the buffered text to disk before the upload opens the file.
        elsewhere.close();
        // A QCoro task starts running when it is called, so both uploads are under way before
        // either is awaited. Awaiting the first before starting the second would leave no name
        // still on its way to test.
        QCoro::Task<> first = uploader.uploadDocument(QStringLiteral("env-1"), writeFile(QStringLiteral("notes.txt"), "notes"));
        QCoro::Task<> again = uploader.uploadDocument(QStringLiteral("env-1"), QUrl::fromLocalFile(elsewhere.fileName()));
        await(std::move(first));
        await(std::move(again));
        // The listing lags behind the uploads that ended (it never shows them here).
        await(uploader.uploadDocument(QStringLiteral("env-1"), writeFile(QStringLiteral("notes.txt"), "later notes")));
        await(uploader.uploadPhoto(QStringLiteral("env-1"), writeFile(QStringLiteral("shot.png"), pngBytes())));

        QCOMPARE(failed.count(), 0);
        QStringList sentNames;
        for (const RecordedRequest &request : uploadsOf(*f.server))
            sentNames.append(QString::fromUtf8(formParts(request).at(1).fileName));
        // Sorted, because the two uploads running side by side may reach the peer and end in
        // either order.
        sentNames.sort();
        const QString photo = QStringLiteral("photo_") + second + QStringLiteral("_2.png");
        QCOMPARE(sentNames, (QStringList{"notes 3.txt", "notes 4.txt", "notes 5.txt", photo}));
        arrived.sort();
        QCOMPARE(arrived, (QStringList{"notes 3.txt at notes 3.txt", "notes 4.txt at notes 4.txt",
                                       "notes 5.txt at notes 5.txt", photo + " at " + photo}));
    }

    void failuresAddNothingAndSayWhy_data()
    {
        // The status is what the peer would answer and the last column counts uploads, not
        // listings. A row with status 200 and no upload therefore fails before anything is sent.
        // An empty message stands for a text whose end comes from the system.
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("file"); // empty: a file that does not exist
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        const QString serverError = APIError::serverError().description();
        QTest::newRow("photo, no environment") << true << "" << "a.png" << 200 << L("please_select_environment") << 0;
        QTest::newRow("document, no environment") << false << "" << "a.txt" << 200 << L("please_select_environment") << 0;
        QTest::newRow("photo, server refuses")
            << true << "env-1" << "a.png" << 503 << L("failed_to_upload_photo_error", {serverError}) << 1;
        QTest::newRow("document, server refuses")
            << false << "env-1" << "a.txt" << 503 << L("failed_to_upload_file_error", {serverError}) << 1;
        QTest::newRow("photo, empty file")
            << true << "env-1" << "empty.png" << 200 << L("failed_to_upload_photo_error", {L("files_cannot_load_photo")}) << 0;
        QTest::newRow("document, file gone") << false << "env-1" << "" << 200 << QString() << 0;
    }

    void failuresAddNothingAndSayWhy()
    {
        QFETCH(bool, photo);
        QFETCH(QString, environment);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, requests);
        f.server->always("POST", "/v1/environments/env-1/files/upload",
                         status == 200 ? ScriptedAnswer::json(200, QJsonObject{})
                                       : ScriptedAnswer::json(status, QJsonObject{{"error", "busy"}}));
        AttachmentUploader uploader;
        QSignalSpy uploaded(&uploader, &AttachmentUploader::uploaded);
        QSignalSpy failed(&uploader, &AttachmentUploader::failed);
        const QUrl url = file.isEmpty() ? QUrl::fromLocalFile(disk.filePath(QStringLiteral("missing.txt")))
                                        : writeFile(file, file.startsWith("empty") ? QByteArray() : pngBytes());
        const std::optional<QString> env = environment.isEmpty() ? std::nullopt : std::optional<QString>(environment);
        await(photo ? uploader.uploadPhoto(env, url) : uploader.uploadDocument(env, url));

        QCOMPARE(uploaded.count(), 0);
        QCOMPARE(failed.count(), 1);
        const QString shown = failed.first().first().toString();
        // The reason for a missing file is not fixed here, so only the words before it are
        // compared: the message is built with an empty reason and has to be the start of what was
        // shown.
        if (message.isEmpty())
            QVERIFY2(shown.startsWith(L("failed_to_upload_file_error", {QString()})), qPrintable(shown));
        else
            QCOMPARE(shown, message);
        QCOMPARE(uploadsOf(*f.server).size(), requests);
        // A failed upload must leave the pending count too, or the composer would go on waiting
        // for it.
        QCOMPARE(uploader.pendingCount(), 0);
    }

    void anUploadOutlivingItsComposerTouchesNothing()
    {
        // The peer holds back its answer, which keeps the upload under way until the test lets it
        // go on.
        f.server->enqueue("POST", "/v1/environments/env-1/files/upload",
                          ScriptedAnswer::json(200, QJsonObject{}).pauseBeforeHead());
        auto uploader = std::make_unique<AttachmentUploader>();
        int heard = 0;
        connect(uploader.get(), &AttachmentUploader::uploaded, this, [&] { ++heard; });
        connect(uploader.get(), &AttachmentUploader::failed, this, [&] { ++heard; });
        // The test owns the task, so the coroutine outlives the uploader it was started on and can
        // still be awaited after the reset below.
        QCoro::Task<> task = uploader->uploadPhoto(QStringLiteral("env-1"), writeFile(QStringLiteral("p.png"), pngBytes()));
        QVERIFY(f.server->waitForPause());
        uploader.reset(); // the screen went away while the upload was on the wire
        f.server->resume();
        await(std::move(task));
        QCOMPARE(heard, 0);
        QCOMPARE(uploadsOf(*f.server).size(), 1); // the upload itself still ran to its end
    }

    void chipsShowThumbnailsOrIcons_data()
    {
        // The type travels as a number and is cast back in the case. The icon name is expected
        // even where a thumbnail shows, since it depends on the type alone.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes"); // "-" for none
        QTest::addColumn<QString>("workspacePath");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("downloaded"); // the request target, empty for none
        const int image = int(AttachmentItem::AttachmentType::image);
        const int document = int(AttachmentItem::AttachmentType::document);
        const int file = int(AttachmentItem::AttachmentType::file);
        QTest::newRow("image with bytes") << image << pngBytes() << "p.png" << true << "photo" << "";
        // The path loses its workspace prefix, and the space is encoded while the slash stays a
        // separator: /workspace/img/a b.png is asked for as img/a%20b.png.
        QTest::newRow("image from the workspace")
            << image << QByteArray("-") << "/workspace/img/a b.png" << true << "photo"
            << "/v1/environments/env-1/files/download/img/a%20b.png";
        QTest::newRow("bytes that are no picture") << image << QByteArray("garbage") << "g.png" << false << "photo" << "";
        QTest::newRow("image the workspace lacks")
            << image << QByteArray("-") << "gone.png" << false << "photo" << "/v1/environments/env-1/files/download/gone.png";
        QTest::newRow("document") << document << QByteArray("-") << "a.pdf" << false << "doc" << "";
        QTest::newRow("file") << file << QByteArray("-") << "a.zip" << false << "doc.fill" << "";
    }

    void chipsShowThumbnailsOrIcons()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, workspacePath);
        QFETCH(bool, thumbnail);
        QFETCH(QString, icon);
        QFETCH(QString, downloaded);
        f.server->always("GET", "/v1/environments/env-1/files/download/img/a%20b.png", ScriptedAnswer(200).body(pngBytes()));
        f.server->always("GET", "/v1/environments/env-1/files/download/gone.png",
                         ScriptedAnswer::json(404, QJsonObject{{"error", "not found"}}));
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        AttachmentItem item;
        item.name = QStringLiteral("attachment");
        item.type = AttachmentItem::AttachmentType(type);
        item.workspacePath = workspacePath;
        if (bytes != "-")
            item.imageData = bytes;
        int removed = 0;
        AttachmentPreview chip(item, QStringLiteral("env-1"), [&] { ++removed; });
        chip.show();
        if (!downloaded.isEmpty()) {
            QVERIFY(f.server->waitForRequests(1));
            QCOMPARE(QString::fromUtf8(f.server->requests().first().target), downloaded);
        }
        // The download and the decoding take their time, so the state is waited for. Where no
        // thumbnail is expected this may hold from the start, which is why the next check waits
        // for the line the failed download writes to the console.
        QTRY_COMPARE(chip.showsThumbnail(), thumbnail);
        if (!downloaded.isEmpty() && !thumbnail)
            QTRY_COMPARE(console.size(), 1);
        // Counts requests of every kind: bytes at hand, even undecodable ones, and items that are
        // no image must not cause any.
        if (downloaded.isEmpty())
            QCOMPARE(f.server->requestCount(), 0);
        QCOMPARE(chip.iconName(), icon);
        QTest::mouseClick(chip.removeButton(), Qt::LeftButton);
        QCOMPARE(removed, 1);
    }

    // A chip that goes while its thumbnail downloads (the attachment removed, the composer gone)
    // ends the download: the service sees the connection close.
    void chipThatGoesEndsItsThumbnailDownload()
    {
        // The held answer makes sure that the download is still running when the chip is
        // destroyed.
        f.server->enqueue("GET", "/v1/environments/env-1/files/download/held.png",
                          ScriptedAnswer(200).body(pngBytes()).pauseBeforeHead());
        AttachmentItem item;
        item.name = QStringLiteral("held.png");
        item.type = AttachmentItem::AttachmentType::image;
        item.workspacePath = QStringLiteral("held.png");
        auto chip = std::make_unique<AttachmentPreview>(item, QStringLiteral("env-1"), [] {});
        chip->show();
        QVERIFY(f.server->waitForPause());
        chip.reset();
        // (Within half a minute: a transfer left running ends by itself after a minute of silence.)
        QTRY_COMPARE_WITH_TIMEOUT(f.server->pausedCount(), 0, 30000);
    }

    void menuSheetsOnlyReportTheChosenEntry()
    {
        QList<QString> calls;
        // Makes a callback that notes its name. The name is captured by value because the
        // parameter is gone once the outer function returns, while the list is shared by
        // reference.
        const auto record = [&](const char *name) { return [&calls, name] { calls.append(QString::fromLatin1(name)); }; };
        PlusMenuSheet plus(record("attach"), record("skills"), record("plan"));
        AttachFilesSheet attach(record("workspace"), record("file"), record("photo"));
        plus.show();
        attach.show();
        QCOMPARE(plus.rows().size(), 3);
        QCOMPARE(attach.rows().size(), 3);
        QTest::mouseClick(plus.rows().at(0), Qt::LeftButton);
        QCOMPARE(calls, QStringList({"attach"}));
        QVERIFY(plus.isVisible()); // the thread screen closes it, not the sheet
        QTest::mouseClick(plus.rows().at(1), Qt::LeftButton);
        QTest::mouseClick(plus.rows().at(2), Qt::LeftButton);
        // The last row is clicked first, so the calls can match only if each row is tied to its
        // own callback and not to the order of the clicks.
        QTest::mouseClick(attach.rows().at(2), Qt::LeftButton);
        QTest::mouseClick(attach.rows().at(0), Qt::LeftButton);
        QTest::mouseClick(attach.rows().at(1), Qt::LeftButton);
        QCOMPARE(calls, QStringList({"attach", "skills", "plan", "photo", "workspace", "file"}));
    }

    void skillRowsFlipOnlyTheirOwnSwitch()
    {
        EnabledSkills skills;
        int writes = 0;
        int closed = 0;
        // The sheet gets a way to read the skills and one to write them, both bound to the local
        // value, so every change it makes can be seen and counted here.
        SkillsSelectionSheet sheet({[&] { return skills; }, [&](const EnabledSkills &value) { skills = value; ++writes; }},
                                   [&] { ++closed; });
        sheet.show();
        const QList<SkillToggleRow *> &rows = sheet.rows();
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("Image Generation"));
        QCOMPARE(rows.at(5)->title(), QStringLiteral("PowerPoint/PPTX"));
        QCOMPARE(rows.at(6)->description(), QStringLiteral("Search past conversations"));

        // In the order of the rows: the entry at i is the field that row i must change. A skill
        // added to the sheet needs its place here as well.
        const QList<bool EnabledSkills::*> fields = {&EnabledSkills::imageGeneration, &EnabledSkills::webSearch,
                                                     &EnabledSkills::research, &EnabledSkills::pdf,
                                                     &EnabledSkills::frontendDesign, &EnabledSkills::pptx,
                                                     &EnabledSkills::memory};
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const EnabledSkills before = skills;
            QTest::mouseClick(rows.at(i), Qt::LeftButton);
            EnabledSkills expected = before;
            // Counts on every skill being on at the start, so that the first click on each row
            // turns it off.
            expected.*fields.at(i) = false;
            QCOMPARE(skills, expected); // written at once, and only this field
            // This tells whether the skill is on, not whether the widget takes input: a row that
            // is off is clicked again below and answers.
            QVERIFY(!rows.at(i)->isEnabled());
        }
        QCOMPARE(skills, (EnabledSkills{false, false, false, false, false, false, false}));
        // A second click gives the value back.
        QTest::mouseClick(rows.at(3), Qt::LeftButton);
        QCOMPARE(skills, (EnabledSkills{false, false, false, true, false, false, false}));
        // Seven clicks that turned a skill off and one that turned it on again, with one write for
        // each.
        QCOMPARE(writes, 8);
        QCOMPARE(closed, 0);
    }
};

// Makes the application object before the test object, as the widgets and the event loop of the
// cases need.
QTEST_MAIN(ComposerAttachmentsTest)
#include "tst_composer_attachments.moc"
