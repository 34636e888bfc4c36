/*
 * Checks the small helpers the platform code rests on: JSON writing and reading, dates, text
 * patterns, UUIDs, catalog texts, the clock and the wait for an API key. Many tests come as a
 * pair, where the _data function fills a table and the function of the same name runs once for
 * each row. Several of them hold a faster or stricter path against a plain one, such as Qt's own
 * parser. Hooks for the whole process, such as the clock, the key source and the UUID generator,
 * are replaced for a stretch of a test and have to be put back, because the tests share one
 * process.
 */
#include "CallbackScope.h"
#include "platform/ApiKeyProvider.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/InternetDate.h"
#include "platform/Json.h"
#include "platform/TextPattern.h"
#include "platform/Uuid.h"

#include "ManualClock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace brevanto;
using namespace Qt::StringLiterals;

class PlatformBasics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A body written to send holds no half of a surrogate pair, in a nested record, a list or a
    // key either, and a body without one is written as Qt writes it.
    void sentBodiesHoldWholeCharacters()
    {
        // The thumbs-up lies outside the basic plane and takes two UTF-16 units, so left(1) keeps
        // the high surrogate alone.
        const QString half = QStringLiteral("👍").left(1);
        const QJsonObject body{{QStringLiteral("env") + half, QJsonObject{{QStringLiteral("KEY"), QStringLiteral("v") + half}}},
                               {QStringLiteral("list"), QJsonArray{half + QStringLiteral("a"), 1, QJsonArray{QStringLiteral("b") + half}}},
                               {QStringLiteral("kept"), QStringLiteral("नमस्ते 👍🏽")}};
        // Reading the bytes back compares values instead of spelling. The key "env" plus a half
        // has to arrive as plain "env", and the number between the texts stays a number.
        const QJsonObject sent = QJsonDocument::fromJson(json::encode(body)).object();
        QCOMPARE(sent, (QJsonObject{{QStringLiteral("env"), QJsonObject{{QStringLiteral("KEY"), QStringLiteral("v")}}},
                                    {QStringLiteral("list"), QJsonArray{QStringLiteral("a"), 1, QJsonArray{QStringLiteral("b")}}},
                                    {QStringLiteral("kept"), QStringLiteral("नमस्ते 👍🏽")}}));
        const QJsonObject plain{{QStringLiteral("kept"), QStringLiteral("नमस्ते 👍🏽")}, {QStringLiteral("n"), QJsonArray{1, 2}}};
        // Here the bytes themselves are compared: with nothing to remove, the output has to equal
        // Qt's compact form exactly.
        QCOMPARE(json::encode(plain), QJsonDocument(plain).toJson(QJsonDocument::Compact));
        const QJsonArray list{QStringLiteral("x") + half};
        QCOMPARE(QJsonDocument::fromJson(json::encode(list)).array(), (QJsonArray{QStringLiteral("x")}));
    }
    void internetDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // An invalid QDateTime marks the rows whose text has to be refused; internetDates() turns
        // its validity into the expected presence of a result.
        const QDateTime none;
        const QDateTime utc(QDate(2026, 1, 15), QTime(9, 30), Qt::UTC);
        QTest::newRow("whole seconds") << u"2026-01-15T09:30:00Z"_s << utc;
        QTest::newRow("milliseconds") << u"2026-01-15T09:30:00.123Z"_s << utc.addMSecs(123);
        // A fraction counts from the left: .5 is 500 milliseconds, not 5.
        QTest::newRow("short fraction padded") << u"2026-01-15T09:30:00.5Z"_s << utc.addMSecs(500);
        // Digits after the third are dropped without rounding, so .1239999 gives 123 and not 124.
        QTest::newRow("long fraction cut") << u"2026-01-15T09:30:00.1239999Z"_s << utc.addMSecs(123);
        QTest::newRow("offset east") << u"2026-01-15T11:30:00+02:00"_s << utc;
        // A zone behind UTC is added back: 04:00 at -05:30 is 09:30 UTC, the same instant as in
        // the first row.
        QTest::newRow("offset west") << u"2026-01-15T04:00:00.000-05:30"_s << utc;
        QTest::newRow("leap day") << u"2024-02-29T00:00:00Z"_s << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC);
        QTest::newRow("no leap day") << u"2026-02-29T00:00:00Z"_s << none;
        QTest::newRow("month 13") << u"2026-13-01T00:00:00Z"_s << none;
        QTest::newRow("hour 24") << u"2026-01-15T24:00:00Z"_s << none;
        QTest::newRow("offset hour 24") << u"2026-01-15T09:30:00+24:00"_s << none;
        QTest::newRow("offset minute 60") << u"2026-01-15T09:30:00+02:60"_s << none;
        // In many regular expression dialects a closing $ also matches before a final line feed,
        // so a pattern that ends that way would let this text through.
        QTest::newRow("final line feed") << u"2026-01-15T09:30:00Z\n"_s << none;
        QTest::newRow("empty fraction") << u"2026-01-15T09:30:00.Z"_s << none;
        QTest::newRow("no zone") << u"2026-01-15T09:30:00"_s << none;
        QTest::newRow("lower-case t") << u"2026-01-15t09:30:00Z"_s << none;
        // U+0663 is the Arabic-Indic digit three. Tests for Unicode digits, QChar::isDigit among
        // them, accept it, but a date has to be written in ASCII.
        QTest::newRow("non-ASCII digit") << u"2026-01-15T09:30:0\u0663Z"_s << none;
        QTest::newRow("space separator") << u"2026-01-15 09:30:00Z"_s << none;
        QTest::newRow("empty") << QString() << none;
    }
    void internetDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = internetDate::parse(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void parseBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray("{\"a\":1}") << true;
        QTest::newRow("array") << QByteArray(" [1,2] ") << true;
        // A QJsonDocument holds an object or an array, yet a bare scalar is a complete JSON text
        // too and has to be read.
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("number") << QByteArray("12.5") << true;
        QTest::newRow("string") << QByteArray("\"x\"") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("blank") << QByteArray(" \n") << false;
        QTest::newRow("garbage") << QByteArray("nope") << false;
        // Put between brackets, this would be a sound list of two numbers, so a parser that wraps
        // scalars that way has to notice the second value.
        QTest::newRow("two scalars") << QByteArray("1,2") << false;
        QTest::newRow("truncated object") << QByteArray("{\"a\":") << false;
    }
    void parseBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        bool parsed = true;
        try {
            json::parse(body);
        } catch (const JsonDecodeError &) {
            parsed = false;
        }
        QCOMPARE(parsed, ok);
    }

    // A body's texts of a megabyte and more are kept out of Qt's JSON values and read from the body
    // itself: whatever a record reads of them is what Qt's own reading of the same body gives, and
    // whatever Qt refuses is refused, in the same words.
    void longTextsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("body");
        // How many texts LongTextBody is expected to keep out of Qt's values. It is compared only
        // when the plain parser accepts the body, so in a refused row the number has no effect.
        QTest::addColumn<int>("keptApart");
        // Only a body of many megabytes is looked through: each holds one such text beside the one
        // the case is about.
        const QByteArray pad = QByteArray("build step compiled unit.cpp ").repeated(300000);
        const QByteArray words = pad.first(1500000);
        // A raw literal, so the backslashes reach the JSON as written. It has the short escapes, a
        // whole surrogate pair, and a high and a low half standing alone. Its 69 bytes repeated
        // 30,000 times make about two megabytes, well over the limit for one text.
        const QByteArray escapes = QByteArray(R"(a\"b\\c\/d\be\ff\ng\rh\ti\u00e9\ud83d\ude00 \ud800 \u0000\uDFFF tail )").repeated(30000);
        const QByteArray utf8 = QByteArray("é 中文 😀 ").repeated(100000);
        // Places the text under test between short fields and adds the pad as a second long text.
        // A count of 2 therefore means that both were kept apart, and 1 that only the pad was.
        const auto object = [&](const QByteArray &text) {
            return "{\"n\":1,\"message\":\"" + text + "\",\"after\":\"x\",\"pad\":\"" + pad + "\"}";
        };
        QTest::newRow("plain") << object(words) << 2;
        QTest::newRow("every escape, a lone half too") << object(escapes) << 2;
        QTest::newRow("characters of many bytes") << object(utf8) << 2;
        QTest::newRow("in a list") << ("{\"list\":[\"" + pad + "\",\"short\",\"" + utf8 + "\"]}") << 2;
        QTest::newRow("a bare text") << ("\"" + pad + "\"") << 1;
        QTest::newRow("spaces around") << (" {\"message\" : \"" + pad + "\" } \n") << 1;
        // The limit is 1024 * 1024 = 1,048,576 bytes; this text is one byte short of it, so only
        // the pad is counted.
        QTest::newRow("just under a megabyte") << object(words.first(1024 * 1024 - 1)) << 1;
        // Only values are kept apart. The long text here is a key, and its value is a single
        // letter, so nothing is counted.
        QTest::newRow("a long key stays") << ("{\"" + pad + "\" :\"x\",\"message\":\"y\"}") << 0;
        QTest::newRow("not UTF-8") << object(words + "\xff\xfe" + words) << 1;
        QTest::newRow("byte-order marks") << object("\xef\xbb\xbf" + words + "\\n\xef\xbb\xbf" + words) << 2;
        // The bytes C3 and A9 would make an é if they stood together. With an escape between them
        // each is broken UTF-8, and undoing the escapes must not hide that.
        QTest::newRow("a character cut by an escape") << object(words + "\xc3\\n\xa9" + words) << 1;
        QTest::newRow("noncharacters") << object("\xef\xbf\xbf" + words + "\xef\xbf\xbe\\uffff") << 2;
        QTest::newRow("a control character") << object(words + '\x01' + words) << 1;
        QTest::newRow("an escape JSON lacks") << object(words + "\\x41" + words) << 1;
        QTest::newRow("a short escape") << object(words + "\\u12" + words) << 1;
        QTest::newRow("malformed after it") << ("{\"message\":\"" + pad + "\",}") << 0;
        QTest::newRow("unended") << ("{\"message\":\"" + pad) << 0;
        // The text is 1,500,000 bytes and over the limit, but the whole body is too short to be
        // looked through, so it goes to Qt as it is.
        QTest::newRow("a shorter body") << ("{\"message\":\"" + words + "\"}") << 0;
    }
    void longTextsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, keptApart);
        // Every text of a value, read by the record reader as a record reads its fields.
        const auto texts = [](const QJsonValue &value) {
            QStringList out;
            // The lambda calls itself for nested values, which needs a named std::function; a
            // lambda held by auto cannot refer to itself in its own initializer.
            const std::function<void(const QJsonValue &, const QString &)> walk = [&](const QJsonValue &v, const QString &path) {
                if (v.isObject()) {
                    const JsonObjectReader reader(v, path);
                    for (const QString &key : v.toObject().keys()) {
                        if (v.toObject().value(key).isString())
                            out << key + u'=' + reader.string(key);
                        else
                            walk(reader.value(key), reader.pathOf(key));
                    }
                } else if (v.isArray()) {
                    // List elements that are not texts give an empty string, so the list keeps its
                    // length and a shifted element would show.
                    out << json::toList(v, path, [&](const QJsonValue &element, const QString &) {
                        return element.isString() ? json::toString(element, path) : QString();
                    });
                } else if (v.isString()) {
                    out << json::toString(v, path);
                }
            };
            walk(value, QString());
            return out;
        };
        QString expectedError;
        QStringList expected;
        try {
            // The reference reading: the plain parser, followed by the same walk that json::read
            // runs below.
            expected = texts(json::parse(body));
        } catch (const JsonDecodeError &error) {
            expectedError = error.description();
        }
        QString error;
        QStringList read;
        try {
            read = json::read(body, texts);
        } catch (const JsonDecodeError &e) {
            error = e.description();
        }
        // Both readings have to refuse with the same description; two empty strings mean that both
        // accepted the body.
        QCOMPARE(error, expectedError);
        QVERIFY(read == expected);
        if (expectedError.isEmpty())
            QCOMPARE(json::LongTextBody(body).longTexts(), keptApart);
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("zero") << QByteArray("0") << true << qint64(0);
        QTest::newRow("minus one") << QByteArray("-1") << true << qint64(-1);
        QTest::newRow("whole as float") << QByteArray("3.0") << true << qint64(3);
        // This is 2^53 + 1, the first whole number a double cannot hold; read through a double it
        // would come out as 9007199254740992.
        QTest::newRow("beyond double precision") << QByteArray("9007199254740993") << true
                                                 << qint64(9007199254740993LL);
        // The refused rows carry a zero that is not looked at, because integer() has to throw
        // before the comparison.
        QTest::newRow("fraction") << QByteArray("2.5") << false << qint64(0);
        QTest::newRow("text") << QByteArray("\"5\"") << false << qint64(0);
        QTest::newRow("flag") << QByteArray("true") << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        QFETCH(qint64, expected);
        const QJsonValue object = json::parse("{\"n\":" + value + "}");
        // The reader is told where its object sits in a larger body. Its errors add the field to
        // that path: "data[3]" and "n" give "data[3].n".
        JsonObjectReader reader(object, QStringLiteral("data[3]"));
        try {
            const qint64 n = reader.integer(u"n");
            // Reached when a value came back, so a row that should be refused fails here and not
            // in the comparison after it.
            QVERIFY(ok);
            QCOMPARE(n, expected);
        } catch (const JsonDecodeError &error) {
            QVERIFY2(!ok, qPrintable(error.description()));
            QCOMPARE(error.path(), QStringLiteral("data[3].n"));
        }
    }

    void requiredAndOptional()
    {
        const QJsonValue object = json::parse(R"({"s":"x","n":null,"wrong":5})");
        JsonObjectReader reader(object);
        QCOMPARE(reader.string(u"s"), QStringLiteral("x"));
        // For an optional field, null and absence mean the same. For a required one both are
        // errors, as the lines below check.
        QCOMPARE(reader.optionalString(u"n"), std::nullopt);
        QCOMPARE(reader.optionalString(u"missing"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.string(u"n"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.string(u"missing"));
        // Optional forgives a missing value, not one of the wrong type: the number 5 is refused
        // instead of being read as absent.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.optionalString(u"wrong"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, JsonObjectReader(QJsonValue(3)));
    }

    void listFailurePath()
    {
        const QJsonValue object = json::parse(R"({"data":[{"a":"x"},{"a":"y"},{"a":"z"},{"b":1}]})");
        JsonObjectReader reader(object);
        try {
            // The list hands each element its own path, and the nested reader adds the field to
            // it. The fourth element lacks "a", and since indexes start at zero the error names
            // "data[3].a".
            reader.list(u"data", [](const QJsonValue &v, const QString &path) {
                return JsonObjectReader(v, path).string(u"a");
            });
            QFAIL("a bad element must fail the list");
        } catch (const JsonDecodeError &error) {
            QCOMPARE(error.path(), QStringLiteral("data[3].a"));
        }
    }

    // A reader given the record's field names must find exactly what a plain reader finds,
    // whatever the object holds besides, lacks, or orders differently.
    void fieldNamesReadAsWithout_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("every field") << QByteArray(R"({"a":1,"ab":2,"b":"x","c":[1],"d":{},"e":true,"é":3})");
        QTest::newRow("fields missing") << QByteArray(R"({"b":2,"e":5})");
        // Unknown keys that sort before, between and after the listed ones, so a lookup that walks
        // both in step has to skip in each place.
        QTest::newRow("unknown keys around and between") << QByteArray(R"({"0":0,"a":1,"bb":9,"c":3,"zz":1})");
        QTest::newRow("only unknown keys") << QByteArray(R"({"x":1,"y":2})");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("nulls") << QByteArray(R"({"a":null,"c":null,"e":1})");
        // Asking for "a" here must not find "ab".
        QTest::newRow("a name that is a prefix of another") << QByteArray(R"({"ab":1})");
        QTest::newRow("a key not in the list") << QByteArray(R"({"a":1,"z":"read anyway"})");
    }
    void fieldNamesReadAsWithout()
    {
        QFETCH(QByteArray, body);
        // Listed out of order on purpose of the check: the reader must not depend on the names
        // being sorted or following the order in the body.
        static const JsonFieldNames fields = {u"d", u"a", u"ab", u"c", u"b", u"é", u"e"};
        const QJsonValue value = json::parse(body);
        const JsonObjectReader plain(value);
        const JsonObjectReader listed(value, fields);
        // The order of asking is mixed as well. "z" is missing from the field list and still has
        // to be looked up, and "a" is asked twice, so finding a field must not use it up.
        for (QStringView name : {u"e", u"a", u"b", u"ab", u"c", u"d", u"é", u"z", u"a"}) {
            QCOMPARE(listed.has(name), plain.has(name));
            QCOMPARE(listed.value(name), plain.value(name));
        }
    }

    // Halves of characters outside the basic plane that stand alone become U+FFFD for the
    // matching, in place; whole pairs and all else stay.
    void matchableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("matchable");
        const QChar high(0xD83D);
        const QChar low(0xDE00);
        const QChar replacement(QChar::ReplacementCharacter);
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
        // The literal is split before the b because b is a hexadecimal digit and would otherwise
        // be taken into the \x80 escape.
        QTest::newRow("a whole pair") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
        QTest::newRow("high alone at the end") << QStringLiteral("ab") + high << QStringLiteral("ab") + replacement;
        QTest::newRow("low alone at the start") << low + QStringLiteral("ab") << replacement + QStringLiteral("ab");
        // A high half pairs only with a low one right after it, so the first high is alone and the
        // second makes a whole character with the low.
        QTest::newRow("two highs then a low") << QString(high) + high + low << QString(replacement) + high + low;
        // A low half followed by a high one is no pair, so both are replaced.
        QTest::newRow("the wrong way round") << QString(low) + high << QString(replacement) + replacement;
        // Long texts are read in blocks first: a half anywhere in one is found, at a block's last
        // unit or past the last whole block, and a pair split by a block's edge stays.
        const QString run(1000, u'a');
        QTest::newRow("alone deep in a long text") << run + high + run << run + replacement + run;
        // Sixty-three letters put the half at index 63, the last unit of a block of 64.
        QTest::newRow("alone at a block's last unit") << QString(63, u'a') + low + run << QString(63, u'a') + replacement + run;
        // The text has 1002 units. Fifteen blocks of 64 cover the first 960, so the half at index
        // 1001 lies in the remainder, which is read apart from the blocks.
        QTest::newRow("alone after the last whole block") << run + QStringLiteral("b") + low << run + QStringLiteral("b") + replacement;
        // The high half is unit 63 and the low one unit 64, so neither block holds the whole pair;
        // judged by its own block alone, each would look unpaired.
        QTest::newRow("a pair across a block's edge") << QString(63, u'a') + high + low + run << QString(63, u'a') + high + low + run;
        QTest::newRow("a long text without one") << run + QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD") + run
                                                 << run + QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD") + run;
    }
    void matchableText()
    {
        QFETCH(QString, text);
        QFETCH(QString, matchable);
        QCOMPARE(TextPattern::matchable(text), matchable);
    }

    // A pattern finds its matches however many unpaired halves the text holds, and taking the
    // matches out leaves the rest as it was, halves included.
    void patternsOverTextWithUnpairedHalves()
    {
        const QString high(QChar(0xD83D));
        const QString text = high + QStringLiteral("keep <b>x</b> and ") + high + QStringLiteral("<b>y</b>!");
        const TextPattern tags(QStringLiteral("<b>[^<]*</b>\\s*"));
        QVERIFY(tags.match(text).hasMatch());
        // The half takes index 0 and "keep " indexes 1 to 5, so the tag starts at 6. Positions
        // count UTF-16 units of the original text, which holds because a half is replaced by
        // exactly one unit.
        QCOMPARE(tags.match(text).capturedStart(), 6);
        // The pattern ends in \s*, so the space after the closing tag goes too and "keep " meets
        // "and " with a single space. The halves come from the original text, not from the copy
        // made for matching.
        QCOMPARE(tags.removedFrom(text), high + QStringLiteral("keep and ") + high + QStringLiteral("!"));
        QCOMPARE(tags.replacedIn(text, u"_"), high + QStringLiteral("keep _and ") + high + QStringLiteral("_!"));
        const QString plain = QString::fromLatin1("nothing to take");
        // With no match the same string comes back, sharing its buffer, so a text without tags
        // costs no copy.
        QVERIFY(tags.removedFrom(plain).isSharedWith(plain));
        // The pattern is not a valid expression; it removes nothing and the text comes back as it
        // was.
        QCOMPARE(TextPattern(QStringLiteral("(")).removedFrom(text), text);
    }

    void uuidForm()
    {
        const QString a = Uuid::make();
        QVERIFY(Uuid::isCanonical(a));
        // Thirty-two hexadecimal digits and four hyphens.
        QCOMPARE(a.size(), 36);
        QVERIFY(a != Uuid::make());
        Uuid::setGenerator([] { return QStringLiteral("FIXED"); });
        QCOMPARE(Uuid::make(), QStringLiteral("FIXED"));
        // An empty generator brings back the real one. Without this line, later code in the
        // process would keep getting "FIXED" for every id.
        Uuid::setGenerator({});
        QVERIFY(Uuid::isCanonical(Uuid::make()));
        // The canonical form is in upper case, so the same id in lower case is refused.
        QVERIFY(!Uuid::isCanonical(a.toLower()));
    }

    void catalogFill_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("expected");
        // The arguments are used in the order of the placeholders. The number is a plain int here
        // and a qint64 in the next row; %lld has to take both.
        QTest::newRow("text then number") << QStringLiteral("%@ has %lld files") << QVariantList{QStringLiteral("ws"), 3}
                                          << QStringLiteral("ws has 3 files");
        QTest::newRow("number then text") << QStringLiteral("%lld of %@") << QVariantList{qint64(12), QStringLiteral("x")}
                                          << QStringLiteral("12 of x");
        QTest::newRow("percent sign") << QStringLiteral("100%% %@") << QVariantList{QStringLiteral("done")}
                                      << QStringLiteral("100% done");
        // A placeholder without an argument is filled with nothing, and the spaces on both sides
        // of it stay, hence the two in a row.
        QTest::newRow("missing argument") << QStringLiteral("a %@ b") << QVariantList{} << QStringLiteral("a  b");
    }
    void catalogFill()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(Catalog::fill(format, arguments), expected);
    }

    void catalogLookup()
    {
        QCOMPARE(L("app_name"), QStringLiteral("Brevanto"));
        // An unknown key comes back as its own text, so a missing entry shows up as the key and
        // not as an empty label.
        QCOMPARE(L("no_such_key_here"), QStringLiteral("no_such_key_here"));
    }

    void manualClockRecordsSleeps()
    {
        // Takes the place of Clock::shared() while it lives. A sleep is recorded and moves the
        // time on: sleeps of 2 and 4 seconds leave the clock 6 seconds later.
        test::ManualClock clock;
        const QDateTime start = Clock::shared().now();
        QCoro::waitFor([]() -> QCoro::Task<> {
            co_await Clock::shared().sleep(std::chrono::seconds(2));
            co_await Clock::shared().sleep(std::chrono::seconds(4));
        }());
        QCOMPARE(clock.sleeps().size(), 2);
        QCOMPARE(start.secsTo(Clock::shared().now()), 6);
    }

    // The key may be published just after work that needs it started: one second's grace, then
    // the caller gives up. An empty key is no key.
    void waitForKey_data()
    {
        QTest::addColumn<QStringList>("keys"); // what the source gives at each read; "-" is none
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("sleeps");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("there at once") << QStringList{"k"} << true << 0 << QStringList{};
        // The first read finds nothing, so "waiting" is printed and the clock sleeps once; the
        // second read finds the key, so "missing" is not printed.
        QTest::newRow("comes during the grace") << QStringList{"-", "k"} << true << 1 << QStringList{"waiting"};
        QTest::newRow("never comes") << QStringList{"-", "-"} << false << 1 << QStringList{"waiting", "missing"};
        // An empty string was given, yet the outcome is the same as in the row above, down to the
        // printed lines.
        QTest::newRow("empty is none") << QStringList{"", ""} << false << 1 << QStringList{"waiting", "missing"};
    }
    void waitForKey()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, ready);
        QFETCH(int, sleeps);
        QFETCH(QStringList, lines);
        test::ManualClock clock;
        QStringList printed;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { printed.append(line); });
        int reads = 0;
        bool result = false;
        {
            // The source in force before is passed as the last argument, to be put back when the
            // scope closes, ahead of the comparisons, any of which may leave the function early.
            const test::CallbackScope source(
                ApiKeyProvider::setSource,
                [&]() -> std::optional<QString> {
                    // Each read moves one entry on and then stays at the last, so reading more
                    // often than the row lists repeats its final answer instead of running off the
                    // end.
                    const QString key = keys.value(std::min<int>(reads++, keys.size() - 1));
                    return key == QLatin1String("-") ? std::nullopt : std::optional<QString>(key);
                },
                ApiKeyProvider::source());
            result = QCoro::waitFor(ApiKeyProvider::waitForKey(QStringLiteral("waiting"), QStringLiteral("missing")));
        }
        QCOMPARE(result, ready);
        QCOMPARE(clock.sleeps().size(), sleeps);
        // The row with the key there at once has no sleep to look at, and first() on an empty list
        // is not allowed.
        if (sleeps)
            QCOMPARE(clock.sleeps().first(), std::chrono::milliseconds(1000));
        QCOMPARE(printed, lines);

        // A caller that reads its key elsewhere, and has nothing to say when it gives up.
        printed.clear();
        // The lambda takes the place of the shared source for this call. The empty second message
        // means that giving up prints nothing, so "waiting" is the only line.
        const bool own = QCoro::waitFor(ApiKeyProvider::waitForKey(QStringLiteral("waiting"), QString(), [] {
            return std::optional<QString>();
        }));
        QVERIFY(!own);
        QCOMPARE(printed, QStringList{"waiting"});
    }
};

// None of these tests opens a window; a QCoreApplication is enough for the coroutines waited on
// above.
QTEST_GUILESS_MAIN(PlatformBasics)
#include "tst_platform_basics.moc"
