/*
 * Checks what saved lists look like on disk, which files a load accepts, and what a failed write
 * or a clear leaves behind. The tests share one temporary data root and one manual clock, both set
 * up before the first cache call because the root reaches the cache through the environment. The
 * folder is cleared before each test and each data row, so no row sees another's files. Some tests
 * go through save and load, while others write raw bytes to try contents that a save would not
 * produce.
 */
#include "service/APICache.h"

#include "model/Thread.h"

#include "ManualClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace brevanto;
using namespace brevanto::test;

namespace {

QJsonObject threadJson(const QString &id)
{
    return QJsonObject{{"id", id}, {"createdAt", "2026-01-15T09:00:00Z"}, {"title", "T " + id}};
}

QList<Thread> threads(std::initializer_list<const char *> ids)
{
    QList<Thread> out;
    for (const char *id : ids)
        out.append(Thread::fromJson(threadJson(QString::fromLatin1(id))));
    return out;
}

// A refused load and an empty list both come out empty here, so a test that must tell them apart
// has to look at has_value() itself.
QStringList ids(const std::optional<QList<Thread>> &list)
{
    QStringList out;
    if (list) {
        for (const Thread &thread : *list)
            out.append(thread.id);
    }
    return out;
}

// Goes around save() and does not create the folder; it relies on the clear() in init() having
// left one in place.
void writeRaw(const QString &fileName, const QByteArray &bytes)
{
    QFile file(APICache::directory() + QLatin1Char('/') + fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as no bytes, just like an empty one.
QByteArray readRaw(const QString &fileName)
{
    QFile file(APICache::directory() + QLatin1Char('/') + fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class APICacheTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root;
    std::unique_ptr<ManualClock> clock;

    double nowSeconds() const { return APICache::secondsSinceReferenceDate(clock->now()); }

    // An Undefined time leaves the key out altogether, which is how the row without "cachedAt" is
    // made.
    QByteArray entry(const QJsonValue &data, const QJsonValue &cachedAt) const
    {
        QJsonObject object{{"data", data}};
        if (!cachedAt.isUndefined())
            object.insert("cachedAt", cachedAt);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        qputenv("BREVANTO_DATA_ROOT", root.path().toUtf8());
        clock = std::make_unique<ManualClock>();
    }

    void cleanupTestCase() { clock.reset(); }

    void init() { APICache::clear(); }

    void saveThenLoad()
    {
        APICache::save(threads({"a", "b"}), QStringLiteral("threads.json"));
        QCOMPARE(ids(APICache::load<Thread>(QStringLiteral("threads.json"))), (QStringList{"a", "b"}));

        // The file holds exactly the two keys, "cachedAt" as seconds since 2001, records in wire form.
        const QJsonObject written = QJsonDocument::fromJson(readRaw(QStringLiteral("threads.json"))).object();
        QCOMPARE(written.keys(), (QStringList{"cachedAt", "data"}));
        QCOMPARE(written.value("cachedAt").toDouble(), nowSeconds());
        QCOMPARE(written.value("data").toArray().at(0).toObject().value("title").toString(), QStringLiteral("T a"));
        // From 1 January 2001 there are 9145 whole days, or 790,128,000 s, and 9 h 30 min add
        // 34,200 s.
        QCOMPARE(nowSeconds(), 790162200.0); // 2026-01-15 09:30 UTC

        // An empty list is a list too.
        APICache::save(QList<Thread>{}, QStringLiteral("threads.json"));
        const auto empty = APICache::load<Thread>(QStringLiteral("threads.json"));
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
    }

    // The rows compute their times before any of them runs. The ages stay exact because the manual
    // clock still shows the same moment when a row is loaded.
    void whichFilesAreUsed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("used");
        const QJsonArray good{threadJson("a")};
        QJsonObject noCreatedAt = threadJson("b");
        noCreatedAt.remove("createdAt");

        // The age limit is inclusive: exactly one day still counts, one second more does not.
        QTest::newRow("86,400 s old is used") << entry(good, nowSeconds() - 86400) << true;
        QTest::newRow("86,401 s old is ignored") << entry(good, nowSeconds() - 86401) << false;
        QTest::newRow("from the future is used") << entry(good, nowSeconds() + 3600) << true;
        // This is the very moment the clock shows, so only the type of the value can be the reason
        // for refusing it.
        QTest::newRow("cachedAt as ISO text") << entry(good, "2026-01-15T09:30:00Z") << false;
        QTest::newRow("cachedAt missing") << entry(good, QJsonValue::Undefined) << false;
        // One unreadable record refuses the whole list; returning just "a" would pass a partial
        // list off as the full one.
        QTest::newRow("one record lacks a required key")
            << entry(QJsonArray{threadJson("a"), noCreatedAt}, nowSeconds()) << false;
        QTest::newRow("not JSON") << QByteArray("{\"data\":[") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void whichFilesAreUsed()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, used);
        writeRaw(QStringLiteral("threads.json"), contents);
        const auto loaded = APICache::load<Thread>(QStringLiteral("threads.json"));
        QCOMPARE(loaded.has_value(), used);
        // Whatever happens, loading never touches the file.
        QCOMPARE(readRaw(QStringLiteral("threads.json")), contents);
    }

    void missingFileLoadsNothing()
    {
        QVERIFY(!APICache::load<Thread>(QStringLiteral("agents.json")).has_value());
    }

    void failedWriteKeepsTheOldFile()
    {
        APICache::save(threads({"old"}), QStringLiteral("threads.json"));
        const QByteArray before = readRaw(QStringLiteral("threads.json"));

        // A file-size limit makes the next write fail part-way, as a full disk would.
        QList<Thread> big;
        for (int i = 0; i < 2000; ++i)
            big.append(threads({"x"}).first());
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that save() can handle.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again afterwards. The 2000
        // records need far more than 4096 bytes.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        APICache::save(big, QStringLiteral("threads.json"));
        // Limit and handler go back before the comparisons, because a failed QCOMPARE returns at
        // once and would leave later tests under the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(readRaw(QStringLiteral("threads.json")), before);
        QCOMPARE(ids(APICache::load<Thread>(QStringLiteral("threads.json"))), QStringList{"old"});
        // No partly written temporary file may stay beside the old one.
        QCOMPARE(QDir(APICache::directory()).entryList(QDir::Files), QStringList{"threads.json"});
    }

    void privateModes()
    {
        APICache::save(threads({"a"}), QStringLiteral("agents.json"));
        // Owner, group and others, as the file system holds them: rwx------ and rw-------.
        const auto mode = [](const QString &path) { return int(QFile::permissions(path)) & 0x0777; };
        // Qt keeps permissions in hexadecimal digits, not octal ones: 7 is read 4 + write 2 +
        // execute 1, and 6 is read and write.
        QCOMPARE(mode(APICache::directory()), 0x0700);
        QCOMPARE(mode(APICache::directory() + "/agents.json"), 0x0600);
    }

    void clearEmptiesTheFolder()
    {
        APICache::save(threads({"a"}), QStringLiteral("agents.json"));
        APICache::save(threads({"a"}), QStringLiteral("schedules.json"));
        APICache::clear();
        QVERIFY(QDir(APICache::directory()).exists());
        QVERIFY(QDir(APICache::directory()).isEmpty());
        QVERIFY(!APICache::load<Thread>(QStringLiteral("agents.json")).has_value());

        // Removed from outside: clearing still ends with an empty folder.
        QVERIFY(QDir(APICache::directory()).removeRecursively());
        APICache::clear();
        QVERIFY(QDir(APICache::directory()).exists());
    }
};

// The tests need no window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(APICacheTest)
#include "tst_api_cache.moc"
