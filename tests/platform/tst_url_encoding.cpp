/*
 * Checks UrlEncoding with tables of input and expected output. Three encoders escape text for
 * different places in a URL; in these rows they differ only in the slash, which pathSegment
 * escapes and the other two keep. hasDotSegment is then asked whether a finished path holds a "."
 * or ".." segment, plain or percent-encoded, and the last test joins the two halves.
 */
#include "platform/UrlEncoding.h"

#include <QtTest>

using namespace brevanto;

class UrlEncodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodings_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("workspacePath");
        QTest::addColumn<QString>("queryValue");

        QTest::newRow("ordinary id") << "env_12-ab.C~" << "env_12-ab.C~" << "env_12-ab.C~" << "env_12-ab.C~";
        QTest::newRow("nested path") << "src/app/main.py" << "src%2Fapp%2Fmain.py" << "src/app/main.py"
                                     << "src/app/main.py";
        // The percent sign is escaped as well, so text that is already encoded would be encoded
        // again. A bare plus would be read as a space by many query parsers, hence %2B.
        QTest::newRow("query breakers") << "a&b=c+d#e%f?g" << "a%26b%3Dc%2Bd%23e%25f%3Fg"
                                        << "a%26b%3Dc%2Bd%23e%25f%3Fg" << "a%26b%3Dc%2Bd%23e%25f%3Fg";
        // The accented letter is two bytes in UTF-8, C3 A9, and so becomes two escapes; the space
        // becomes %20 rather than a plus.
        QTest::newRow("space and accents") << QString::fromUtf8("my dir/caf\u00e9.txt")
                                           << "my%20dir%2Fcaf%C3%A9.txt" << "my%20dir/caf%C3%A9.txt"
                                           << "my%20dir/caf%C3%A9.txt";
        QTest::newRow("leading slash kept in a path") << "/a/b" << "%2Fa%2Fb" << "/a/b" << "/a/b";
    }
    void encodings()
    {
        QFETCH(QString, input);
        QFETCH(QString, segment);
        QFETCH(QString, workspacePath);
        QFETCH(QString, queryValue);
        QCOMPARE(UrlEncoding::pathSegment(input), segment);
        QCOMPARE(UrlEncoding::workspacePath(input), workspacePath);
        QCOMPARE(UrlEncoding::queryValue(input), queryValue);
    }

    void dotSegments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "/environments/e1/files" << false;
        QTest::newRow("dots inside names") << "/files/..hidden/a..b/.env" << false;
        QTest::newRow("dot-dot") << "/environments/../agents" << true;
        QTest::newRow("trailing dot-dot") << "/environments/e1/files/download/a/.." << true;
        QTest::newRow("dot") << "/environments/./agents" << true;
        // Escapes count as dots in either letter case: %2e%2E is ".." to whoever decodes it.
        QTest::newRow("encoded dots") << "/environments/%2e%2E/agents" << true;
        QTest::newRow("half encoded") << "/environments/.%2e/agents" << true;
        QTest::newRow("dot-dot only in the query") << "/files?path=../x" << false;
        // An escaped slash does not split: the segment is "a%2F..%2Fb" as a whole, which is more
        // than dots.
        QTest::newRow("encoded slash keeps one segment") << "/files/a%2F..%2Fb" << false;
        QTest::newRow("three dots") << "/files/.../a" << false;
        // Decodes to "...", an ordinary name, so the check may not stop after the first two dots.
        QTest::newRow("three dots, one encoded") << "/files/..%2E/a" << false;
        QTest::newRow("encoded dot alone at the end") << "/files/%2E" << true;
        // Here %2f is a slash, one digit away from the %2e of a dot, so both digits matter.
        QTest::newRow("a percent that is no dot") << "/files/%2f./a" << false;
        // The path ends at the fragment mark, which leaves "." as its last segment.
        QTest::newRow("dot before the fragment") << "/files/.#x" << true;
        QTest::newRow("dot-dot only in the fragment") << "/files#../x" << false;
        // The question mark comes first and ends the path; the later "#" and "/../" belong to what
        // follows it.
        QTest::newRow("fragment mark inside the query") << "/files?a#/../b" << false;
        // 100,000 segments in 200,000 characters, enough to expose a check that recurses once per
        // segment.
        const QString deep = QStringLiteral("a/").repeated(100000);
        QTest::newRow("deep path") << "/files/" + deep + "b" << false;
        QTest::newRow("deep path ending in a climb") << "/files/" + deep + "%2e." << true;
    }
    void dotSegments()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        QCOMPARE(UrlEncoding::hasDotSegment(path), refused);
    }

    void encodedIdsNeverMakeDotSegments()
    {
        // The encoders leave "." alone, so a hostile id of ".." still has to be caught by the
        // client's check on the finished path.
        QVERIFY(UrlEncoding::hasDotSegment("/agents/" + UrlEncoding::pathSegment("..")));
        // The slash is escaped, giving "..%2Fx": one segment that is not made of dots alone.
        QVERIFY(!UrlEncoding::hasDotSegment("/agents/" + UrlEncoding::pathSegment("../x")));
    }
};

QTEST_GUILESS_MAIN(UrlEncodingTest)
#include "tst_url_encoding.moc"
