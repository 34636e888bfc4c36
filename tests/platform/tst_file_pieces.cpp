#include "platform/Catalog.h"
#include "platform/FileError.h"
#include "platform/FileReader.h"
#include "platform/FileWriter.h"

#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace brevanto;
using namespace brevanto::test;

namespace {

QFile::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The files a transfer reads and writes, away from the main thread.
class FilePiecesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only a plain file is read: a folder reads as nothing, and a pipe would hold its worker for as
    // long as nobody writes to it. Each is refused at once, in words.
    void onlyAPlainFileIsRead_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said"); // empty: the system's own words, whatever they are
        QTest::newRow("missing") << "missing" << "";
        QTest::newRow("a folder") << "folder" << L("error_file_not_plain");
        QTest::newRow("a pipe") << "pipe" << L("error_file_not_plain");
    }
    void onlyAPlainFileIsRead()
    {
        QFETCH(QString, what);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(what);
        if (what == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(what));
        else if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const FileError error = expectThrow<FileError>(FileReader::open(path));
        if (said.isEmpty())
            QVERIFY(!error.description().isEmpty());
        else
            QCOMPARE(error.description(), said);
    }

    // A file appears at its place whole or not at all, with the mode its reader calls for: this
    // application's copies are private, the person's saves take their usual mode or the mode of
    // the file they replace. Given up before its end, nothing is left and what was there stays.
    void writtenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.bin"));
        await(FileWriter::writeWhole(copy, FileWriter::Reader::application, "private"));
        QCOMPARE(modeOf(copy), QFile::ReadOwner | QFile::WriteOwner);

        // The person's usual mode: what any new file of theirs gets.
        const QString usual = dir.filePath(QStringLiteral("usual"));
        writeFile(usual, "");
        const QString saved = dir.filePath(QStringLiteral("saved.txt"));
        await(FileWriter::copy(copy, saved, FileWriter::Reader::person));
        QCOMPARE(modeOf(saved), modeOf(usual));
        QFile::remove(usual);
        QFile::setPermissions(saved, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        await(FileWriter::copy(copy, saved, FileWriter::Reader::person));
        QCOMPARE(modeOf(saved), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

        {
            FileWriter unfinished(saved, FileWriter::Reader::person);
            await(unfinished.write("half of a new"));
            QFile now(saved);
            QVERIFY(now.open(QIODevice::ReadOnly));
            QCOMPARE(now.readAll(), QByteArray("private"));
        }
        QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{"copy.bin", "saved.txt"}));

        // A place that cannot be written says why.
        const FileError error = expectThrow<FileError>(
            FileWriter::writeWhole(dir.filePath(QStringLiteral("no/such/folder.txt")), FileWriter::Reader::person, "x"));
        QVERIFY(!error.description().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FilePiecesTest)
#include "tst_file_pieces.moc"
