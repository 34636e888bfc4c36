/*
 * Checks how web search tool output is parsed, cleaned, styled and shown in its log box, from raw
 * text down to opening a source or a picture. The table-driven tests feed fixture files and short
 * strings to the parsing helpers and compare the results as flat strings. Later tests build real
 * widgets and a real image loader against a loopback server with scripted answers, so no outside
 * network is needed. Pictures the box hands to the file preview are recorded in one shared list,
 * which is emptied before a test runs. The order of server answers, waits and checks matters most
 * in the preview tests, where two downloads overlap.
 */
#include "LoopbackServer.h"
#include "Pictures.h"
#include "RenderingFixtures.h"
#include "RunTask.h"

#include "files/FilePreview.h"
#include "rendering/WebSearchImageButton.h"
#include "rendering/WebSearchLogBox.h"
#include "rendering/WebSearchOutput.h"
#include "rendering/WebSearchSourcePill.h"
#include "rendering/WebSearchSummaryText.h"

#include "platform/Catalog.h"
#include "platform/DomainError.h"
#include "platform/ExternalBrowser.h"
#include "platform/WebImageLoader.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QtTest>
#include "CallbackScope.h"
#include "PatientWaits.h"
#include "Popups.h"

using namespace brevanto;
using namespace brevanto::test;

// QTest data columns store their values through Qt's meta-type system, so the optional type must
// be known to it before it can be a column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Passing std::nullopt stands for a step that has no output yet, which is a different state from
// output that is present but empty.
WorkLogEntry searchStep(const QString &query, std::optional<QString> output)
{
    WorkLogEntry log = WorkLogEntry::make(WorkLogType::webSearch, query);
    log.output = std::move(output);
    return log;
}

// Flattens a result to "title <url> domain", so a failed QCOMPARE names the differing entry in
// readable text. A missing domain prints as "-".
QStringList titles(const QList<WebSearchResult> &results)
{
    QStringList out;
    for (const WebSearchResult &r : results)
        out.append(r.title + QStringLiteral(" <") + r.url + QStringLiteral("> ") + r.domain.value_or(QStringLiteral("-")));
    return out;
}

// Same idea for pictures, as "url | thumbnail | title". A "-" in the middle or last place means
// the optional was absent, not that it held empty text.
QStringList imageUrls(const QList<WebSearchImage> &images)
{
    QStringList out;
    for (const WebSearchImage &i : images)
        out.append(i.url + QStringLiteral(" | ") + i.thumbnail.value_or(QStringLiteral("-")) + QStringLiteral(" | ")
                   + i.title.value_or(QStringLiteral("-")));
    return out;
}

} // namespace

// The private slots are run by QTest in the order they are declared. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. The member list is the
// state the tests share.
class WebSearchStepsTest : public QObject {
    Q_OBJECT

    // What the box asked the file preview to show, in order.
    QList<FilePreviewSource> m_opened;

private Q_SLOTS:
    void initTestCase()
    {
        // Favicons come from a closed local port, not from the web.
        qputenv("BREVANTO_FAVICON_ORIGIN", "http://127.0.0.1:9");
        // The presenter replaces the real preview for the whole run and captures this. That holds
        // because the test object lives until QTest has run its last slot.
        FilePreview::setPresenter([this](const FilePreviewSource &source, QWidget *) { m_opened.append(source); });
    }

    // QTest calls this before each test and each data row, so a count of opened previews covers
    // just the running test.
    void init() { m_opened.clear(); }

    void parseShapes_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<std::optional<QString>>("summary");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("images");

        QTest::newRow("results shape")
            << "websearch_results.txt"
            << std::optional<QString>(QStringLiteral("The most used runtime is **Tokio**; `async-std` mirrors the standard library."))
            << QStringList{"Tokio - An asynchronous Rust runtime <https://www.tokio.rs/> tokio.rs",
                           "https://docs.rs/async-std <https://docs.rs/async-std> docs.rs",
                           "Tokio - An asynchronous Rust runtime <https://www.tokio.rs/> tokio.rs"}
            << QStringList{"https://img.example/tokio.png | https://img.example/tokio-thumb.png | Tokio logo",
                           "https://img.example/ferris.png | https://img.example/ferris.png | -",
                           "https://img.example/third.png | https://img.example/third.png | Third"};
        QTest::newRow("markdown shape")
            << "websearch_markdown.txt"
            << std::optional<QString>(QStringLiteral("Qt 6.4 adds **new** widgets.\n\nIt also fixes bugs."))
            << QStringList{"Qt blog <https://www.qt.io/blog> blog.qt.io",
                           "Release notes <https://doc.qt.io/qt-6/whatsnew64.html> doc.qt.io",
                           "Query trick <https://example.com/search?a=1&b=2> a&b=c.example",
                           "Not a URL <not a url> -"}
            << QStringList{"https://img.example/chart.png | https://img.example/chart.png | Chart"};
        // The third source is a bare address, which then serves as its own title. The query in
        // "2.jpg?w=10" stays part of the picture's address.
        QTest::newRow("block shape")
            << "websearch_blocks.txt"
            << std::optional<QString>(QStringLiteral("Block summary line one.\nLine two."))
            << QStringList{"First source <https://www.first.example/a> first.example",
                           "Second source <https://second.example/b> second.example",
                           "https://bare.example/c <https://bare.example/c> bare.example"}
            // Ten addresses are considered; the repeated one uses a place.
            << QStringList{"https://i.example/1.png | https://i.example/1.png | -",
                           "https://i.example/2.jpg?w=10 | https://i.example/2.jpg?w=10 | -",
                           "https://i.example/3.gif | https://i.example/3.gif | -",
                           "https://i.example/4.webp | https://i.example/4.webp | -",
                           "https://i.example/5.png | https://i.example/5.png | -",
                           "https://i.example/6.png | https://i.example/6.png | -",
                           "https://i.example/7.png | https://i.example/7.png | -",
                           "https://i.example/8.png | https://i.example/8.png | -",
                           "https://i.example/9.png | https://i.example/9.png | -"};
        QTest::newRow("empty listing falls back to markdown")
            << "websearch_mixed.txt"
            << std::optional<QString>(QStringLiteral("The markdown part is read when the listing has nothing to give."))
            << QStringList{"Fallback <https://fallback.example/> fallback.example"} << QStringList{};
        // The summary is expected to be absent here, not empty. Items that were complete before
        // the cut still come through.
        QTest::newRow("truncated listing keeps its whole items")
            << "websearch_truncated.txt" << std::optional<QString>()
            << QStringList{"Whole item <https://whole.example/> whole.example"} << QStringList{};
    }

    void parseShapes()
    {
        QFETCH(QString, fixture);
        QFETCH(std::optional<QString>, summary);
        QFETCH(QStringList, results);
        QFETCH(QStringList, images);
        const ParsedWebSearchOutput parsed = parseWebSearchOutput(renderingFixture(fixture));
        // QCOMPARE leaves the function on the first mismatch, so a wrong summary hides any
        // mismatch in the results and pictures of that row.
        QCOMPARE(parsed.summary, summary);
        QCOMPARE(titles(parsed.results), results);
        QCOMPARE(imageUrls(parsed.images), images);
    }

    void parseEdges()
    {
        // No output and unrecognised output both give the default value, so a caller cannot tell
        // them apart from the parsed result alone.
        QCOMPARE(parseWebSearchOutput(std::nullopt), ParsedWebSearchOutput{});
        QCOMPARE(parseWebSearchOutput(QStringLiteral("nothing of any shape")), ParsedWebSearchOutput{});
        // A search-results heading right before the sources gives a present, empty summary.
        const ParsedWebSearchOutput empty =
            parseWebSearchOutput(QStringLiteral("## Search Results\n## Sources\n- [a](https://a.example)\nSUMMARY: x"));
        // Present but empty is distinct from std::nullopt. The later "SUMMARY: x" belongs to
        // another shape and must not fill the gap.
        QCOMPARE(empty.summary, std::optional<QString>(QString()));
        QCOMPARE(empty.results.size(), 1);
        // A short text after the listing is no summary, and the other shapes are not tried.
        const ParsedWebSearchOutput shortSummary = parseWebSearchOutput(
            QStringLiteral("Web search results for query: q\n## Search Results\nignored\n"
                           "Links: [{\"title\":\"t\",\"url\":\"https://t.example\"}] short"));
        // The listing is followed by just " short". Had the markdown reading been tried as well,
        // the word "ignored" under its heading could have turned up as a summary.
        QCOMPARE(shortSummary.summary, std::nullopt);
        QCOMPARE(shortSummary.results.size(), 1);
    }

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        // Leading spaces and dashes go together as one mixed run, so the dash after the inner
        // space is dropped too.
        QTest::newRow("leading dashes") << "  --- - Hello" << "Hello";
        // Removing the reminder leaves the newline on either side of it, which is why A and B end
        // up with an empty line between them.
        QTest::newRow("reminder on one line") << "A\nREMINDER: use Markdown Hyperlinks.\nB" << "A\n\nB";
        QTest::newRow("reminder across lines stays") << "REMINDER: use\nmarkdown hyperlinks" << "REMINDER: use\nmarkdown hyperlinks";
        // Four newlines shrink to two: a paragraph break survives, extra empty lines do not.
        QTest::newRow("many newlines") << "a\n\n\n\nb" << "a\n\nb";
        // The cut falls after the first "}]", leaving " \n kept}] too", and trimming gives "kept}]
        // too". Cutting at the last "}]" would leave just "too".
        QTest::newRow("through the first listing end") << "junk}] \n kept}] too" << "kept}] too";
    }

    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanWebSearchText(text), cleaned);
    }

    // One rule for a source's domain: the URL parse's host without "www.". The quick read of
    // plain addresses may only answer where the parse would give the same.
    void domainIsTheUrlParsesHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<QString>>("domain");
        // QTest insists that a streamed value has exactly the column's type. A bare literal would
        // arrive as a QString and not fit the optional column.
        const auto some = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
        QTest::newRow("plain") << "https://www.news.example/a?b=c" << some("news.example");
        // In the short IPv4 form the last number fills the bytes that are left: 3 spreads over two
        // bytes as 0.3, giving 1.2.0.3.
        QTest::newRow("short IPv4 form") << "http://1.2.3/" << some("1.2.0.3");
        // 0x7f is 127, and the last number 1 fills the remaining three bytes as 0.0.1.
        QTest::newRow("hex IPv4 form") << "http://0x7f.1/" << some("127.0.0.1");
        // A single number is the whole 32-bit address; 4294967295 is 2^32 - 1, so all four bytes
        // are 255.
        QTest::newRow("one number") << "http://4294967295/" << some("255.255.255.255");
        QTest::newRow("digits before a name") << "http://1.example/" << some("1.example");
        QTest::newRow("label ending in a dash") << "http://a-.com/" << std::optional<QString>();
        QTest::newRow("label beginning with a dash") << "http://-a.com/" << std::optional<QString>();
        QTest::newRow("empty punycode label") << "http://xn--/" << std::optional<QString>();
        // A DNS label may hold at most 63 characters, so 64 is the first length that has to be
        // refused.
        QTest::newRow("label of 64 characters") << "http://" + QString(64, u'a') + ".com/" << std::optional<QString>();
        QTest::newRow("dashes inside a label") << "http://a--b.example/" << some("a--b.example");
    }
    void domainIsTheUrlParsesHost()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<QString>, domain);
        QCOMPARE(domainOf(address), domain);
    }

    void domainAgreesWithTheUrlParseOnRandomHosts()
    {
        // Hosts from the characters where the quick read and the parse could part ways: digits
        // that may read as numbers in any base, "x" of hex, dashes and dots, "xn--" labels.
        const QString pieces[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("0"), QStringLiteral("1"),
                                  QStringLiteral("9"), QStringLiteral("x"), QStringLiteral("0x"), QStringLiteral("-"),
                                  QStringLiteral("."), QStringLiteral("xn--"), QStringLiteral("www."), QStringLiteral("f")};
        // The seed is new on each run, so repeated runs cover different hosts. It is printed on
        // failure; putting that number here replays the same sequence.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 20000; ++round) {
            QString host;
            // bounded(8) yields 0 to 7, so a host has one to eight pieces and is never empty.
            const int count = 1 + int(random.bounded(8));
            for (int i = 0; i < count; ++i)
                host += pieces[random.bounded(int(std::size(pieces)))];
            const QString address = (random.bounded(2) ? QStringLiteral("https://") : QStringLiteral("http://")) + host
                + QStringLiteral("/p");
            // Strict mode refuses a malformed address where the tolerant mode would try to repair
            // it, and the helper is held to the strict answer.
            const QUrl url(address, QUrl::StrictMode);
            const std::optional<QString> expected = url.isValid() && !url.host().isEmpty()
                ? std::optional(url.host().remove(QLatin1String("www.")))
                : std::nullopt;
            // The three strings go in through one arg() call and the seed through a second. That
            // works because none of the pieces contains a percent sign, which the second call
            // could take for a place marker.
            QVERIFY2(domainOf(address) == expected,
                     qPrintable(QStringLiteral("%1 gave %2, the parse %3 (seed %4)")
                                    .arg(address, domainOf(address).value_or(QStringLiteral("none")),
                                         expected.value_or(QStringLiteral("none")))
                                    .arg(seed)));
        }
    }

    void smallHelpers()
    {
        QVERIFY(isOnlyDashes(u"---"));
        // Empty text counts as only dashes, since it holds no other character. Callers that need
        // at least one dash must check for that themselves.
        QVERIFY(isOnlyDashes(u""));
        QVERIFY(!isOnlyDashes(u"- -"));
        QCOMPARE(domainOf(QStringLiteral("https://a.www.b.example/x")), std::optional<QString>(QStringLiteral("a.b.example")));
        QCOMPARE(domainOf(QStringLiteral("not a url")), std::nullopt);
        // The quick read of plain addresses agrees with a full parse.
        for (const char *address : {"https://www.a.example/x?q=1#f", "http://b.example", "https://c.example/a b",
                                    "https://d.example/%zz", "https://E.Example/", "https://f.example/#a#b",
                                    "https://g..example/", "https://h.example:8080/p", "https://[::1]/x",
                                    "https://i.example/caf\u00e9"}) {
            const QString text = QString::fromUtf8(address);
            const QUrl url(text, QUrl::StrictMode);
            const std::optional<QString> expected = url.isValid() && !url.host().isEmpty()
                ? std::optional(url.host().remove(QLatin1String("www.")))
                : std::nullopt;
            // The loop has no data rows to name a failing case, so the address itself is the
            // failure message.
            QVERIFY2(domainOf(text) == expected, address);
        }

        QCOMPARE(faviconURL(std::nullopt), std::nullopt);
        // A domain from tool output cannot add query keys of its own.
        const std::optional<QUrl> icon = faviconURL(QStringLiteral("a&b=c.example#x"));
        // Must come before the lines that dereference icon: QVERIFY leaves the function when the
        // optional is empty.
        QVERIFY(icon);
        QCOMPARE(icon->path(), QStringLiteral("/faviconV2"));
        const QUrlQuery query(*icon);
        // Full decoding is needed to compare with the raw domain, because the default form may
        // leave reserved characters such as "&" and "#" percent-encoded.
        QCOMPARE(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), QStringLiteral("https://a&b=c.example#x"));
        QCOMPARE(query.queryItemValue(QStringLiteral("size")), QStringLiteral("32"));
        // Five is the fixed set of keys. An unescaped "&" in the domain would add "b" as a sixth,
        // and an unescaped "#" would turn the rest of the address into a fragment.
        QCOMPARE(query.queryItems().size(), 5);
        QVERIFY(!icon->hasFragment());
    }

    void imageNaming_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        // The length is given explicitly because the data contains zero bytes; without it the
        // array would end at the first one, after four bytes.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\0\0\0\0\0", 10);
        // With no bytes to look at, the extension comes from the address in lower case, while the
        // file name keeps its own spelling.
        QTest::newRow("upper-case png") << "https://x.example/A.PNG" << QByteArray() << "png" << "A.PNG";
        // "php" is not taken as a picture extension, so the bytes decide on "jpg". The name is
        // left as "pic.php" all the same.
        QTest::newRow("unknown extension, jpeg bytes") << "https://x.example/pic.php" << jpeg << "jpg" << "pic.php";
        // The address has no last path part, so the name is made up as "image" plus the extension,
        // and "jpg" is the fallback when the bytes match nothing.
        QTest::newRow("no signature") << "https://x.example/" << QByteArray("abcdefghij") << "jpg" << "image.jpg";
        QTest::newRow("webp bytes") << "https://x.example/i" << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << "webp" << "i";
        // RIFF is a container used by other formats too, so the first four bytes are not enough:
        // "WEBP" at offset 8 decides.
        QTest::newRow("riff without webp") << "https://x.example/i" << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << "jpg" << "i";
        // These four bytes begin a GIF signature, yet so short an input still gets the "jpg"
        // fallback.
        QTest::newRow("short bytes") << "https://x.example/i" << QByteArray("GIF8") << "jpg" << "i";
    }

    void imageNaming()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        WebSearchImage image;
        image.url = url;
        QCOMPARE(previewFileExtension(image, bytes), extension);
        // Takes the expected extension from the row. It matters just where the address has no file
        // name; a name without a dot, such as "i", gets nothing appended.
        QCOMPARE(previewFileName(image, extension), name);
    }

    // Half of an emoji alone (as a JSON "\ud83d" escape gives it) anywhere in a tool's output:
    // every shape reads as it does without it, and its text is cleaned and styled all the same.
    void anUnpairedSurrogateChangesNoShape_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const char *name : {"websearch_results.txt", "websearch_markdown.txt", "websearch_blocks.txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void anUnpairedSurrogateChangesNoShape()
    {
        QFETCH(QString, fixture);
        const QString output = renderingFixture(fixture);
        const ParsedWebSearchOutput plain = parseWebSearchOutput(output);
        // Guards the comparison below: if the fixture gave nothing, two empty results would be
        // equal and the test would prove nothing.
        QVERIFY(plain.summary || !plain.results.isEmpty());
        // The lone half stands on its own line, so the headings and markers of the output still
        // begin their lines.
        QCOMPARE(parseWebSearchOutput(QString(QChar(0xDE00)) + QStringLiteral("\n") + output), plain);
    }
    void cleaningAndStylingAroundAnUnpairedSurrogate()
    {
        const QString half(QChar(0xD83D));
        // The leading dashes go first. Taking out the reminder then leaves five newlines in a row,
        // one before it and four after, which shrink to two.
        QCOMPARE(cleanWebSearchText("--- A " + half + "\nREMINDER: use Markdown Hyperlinks.\n\n\n\nB"),
                 "A " + half + "\n\nB");
        const AttributedText styled = WebSearchSummaryText::inlineMarkup("**a** " + half + " `c`");
        QCOMPARE(styled.text, "a " + half + " c");
        QCOMPARE(styled.runs.size(), 2);
    }

    void summaryMarkup()
    {
        const AttributedText styled = WebSearchSummaryText::inlineMarkup(QStringLiteral("**a** and __b__ then `c` and `**d**` and ** e"));
        QCOMPARE(styled.text, QStringLiteral("a and b then c and d and ** e"));
        // The four runs are a and b in bold, then c and d in code. The size is checked first
        // because at(3) asserts when the index is out of range.
        QCOMPARE(styled.runs.size(), 4);
        QCOMPARE(int(styled.runs.at(3).style), int(InlineStyle::code));
        // The stars inside the backticks are dropped from the text, and the run's start and length
        // count in the text after removal, not in the source.
        QCOMPARE(styled.text.sliced(styled.runs.at(3).start, styled.runs.at(3).length), QStringLiteral("d"));
    }

    // Styles as "b:start+length" (bold) and "c:start+length" (code), in run order.
    void summaryMarkupRuns_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // Code wins where the two overlap: bold would cover "ab", but the backtick opens before b,
        // so bold keeps just "a" and code takes "bc" at 1+2.
        QTest::newRow("code cuts into a bold run") << "**a`b**c`" << "abc" << "b:0+1 c:1+2";
        QTest::newRow("code over a bold run") << "`x **b** y`" << "x b y" << "c:0+5";
        // The outer pair sets the style and the other marker inside it vanishes. The second run
        // starts at 7, after "ab and ".
        QTest::newRow("underscores drop inner stars") << "__a**b__ and **c__d**" << "ab and cd" << "b:0+2 b:7+2";
        // Code covers "2 3 4", five characters from position 2, and swallows the bold inside it.
        // The 6 stands at position 10 and is bold on its own.
        QTest::newRow("bold inside code inside text") << "1 `2 **3** 4` 5 **6**" << "1 2 3 4 5 6" << "c:2+5 b:10+1";
        QTest::newRow("unmatched markers stay") << "** a `b" << "** a `b" << "";
        const QString many = QStringLiteral("**b** ").repeated(2000);
        QStringList manyRuns;
        // One repetition leaves "b ", two characters, so run number i starts at 2 * i. Positions
        // that fail to count removed markers would drift further with each word.
        for (int i = 0; i < 2000; ++i)
            manyRuns.append(QStringLiteral("b:%1+1").arg(2 * i));
        QTest::newRow("many bold words") << many << QStringLiteral("b ").repeated(2000) << manyRuns.join(u' ');
        QStringList mixedRuns;
        // One repetition leaves "b c ", four characters: bold starts at 4 * i and code two
        // characters later.
        for (int i = 0; i < 1000; ++i)
            mixedRuns.append(QStringLiteral("b:%1+1 c:%2+1").arg(4 * i).arg(4 * i + 2));
        QTest::newRow("bold and code alternating") << QStringLiteral("**b** `c` ").repeated(1000)
                                                   << QStringLiteral("b c ").repeated(1000) << mixedRuns.join(u' ');
    }

    void summaryMarkupRuns()
    {
        QFETCH(QString, summary);
        QFETCH(QString, text);
        QFETCH(QString, runs);
        const AttributedText styled = WebSearchSummaryText::inlineMarkup(summary);
        QCOMPARE(styled.text, text);
        // The runs are written back in the notation of the table, so style, order, start and
        // length are all compared in one string.
        QStringList got;
        for (const InlineRun &run : styled.runs)
            got.append(QStringLiteral("%1:%2+%3").arg(run.style == InlineStyle::code ? QLatin1Char('c') : QLatin1Char('b')).arg(run.start).arg(run.length));
        QCOMPARE(got.join(u' '), runs);
    }

    void boxSections()
    {
        WebSearchLogBox waiting(searchStep(QString(), std::nullopt));
        // The box is never shown, so isVisible() would be false for any child. isHidden() still
        // tells whether the box hid the part itself.
        QVERIFY(!waiting.searchingPlaceholder()->isHidden());
        // An empty query falls back to a general label, in the same quotes a real query would
        // have.
        QCOMPARE(waiting.queryText(), QStringLiteral("\"Web Search\""));

        WorkLogEntry log = searchStep(QStringLiteral("rust"), renderingFixture("websearch_results.txt"));
        WebSearchLogBox box(log);
        QVERIFY(box.searchingPlaceholder()->isHidden());
        // The fixture parses to three pictures, as parseShapes expects, but the box makes just two
        // buttons. The pills below show all three sources, the repeated one included.
        QCOMPARE(box.imageButtons().size(), 2);
        QVERIFY(!box.summaryView()->isHidden());
        QCOMPARE(box.sourcePills().size(), 3);
        QCOMPARE(static_cast<WebSearchSourcePill *>(box.sourcePills().first())->shownTitle(),
                 QStringLiteral("Tokio - An asynchronous Rust runtime"));

        // More output of the same step keeps the widgets that did not change.
        WebSearchImageButton *first = box.imageButtons().first();
        // Collapsing before the new output arrives lets the last check prove that setLog leaves
        // the user's choice alone.
        box.toggleCollapsed();
        log.output = *log.output + QStringLiteral("\n");
        box.setLog(log);
        // Compares the pointers, not the contents: a button rebuilt for the same picture would
        // lose its loaded state.
        QCOMPARE(box.imageButtons().first(), first);
        QVERIFY(box.isCollapsed());
    }

    void sourcePillOpensOnlyWebAddresses()
    {
        QList<QUrl> opened;
        // Declared after the list it captures by reference, so it is destroyed first and the list
        // outlives it.
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        WebSearchResult web{QStringLiteral("https://a.example/"), QStringLiteral("A"), {}, {}, {}};
        WebSearchResult file{QStringLiteral("file:///etc/hosts"), QStringLiteral("F"), {}, {}, {}};
        WebSearchResult script{QStringLiteral("javascript:alert(1)"), QStringLiteral("J"), {}, {}, {}};
        QVERIFY(WebSearchSourcePill(web).activate());
        QVERIFY(!WebSearchSourcePill(file).activate());
        QVERIFY(!WebSearchSourcePill(script).activate());
        // The return values alone would not show whether a refused address still reached the
        // browser; the recorded list does, and it holds just the https one.
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://a.example/"))}));
    }

    void loaderRefusesAndCaps()
    {
        LoopbackServer server;
        server.always("GET", "/big.png", ScriptedAnswer::text(200, QByteArray(4096, 'x')));
        bool refused = false;
        bool capped = false;
        [&]() -> QCoro::Task<> {
            try {
                co_await WebImageLoader::shared().fetch(QUrl(QStringLiteral("file:///etc/passwd")));
            } catch (const DomainError &) {
                refused = true;
            }
            try {
                co_await WebImageLoader::shared().fetch(QUrl(server.baseUrl() + QStringLiteral("/big.png")), 100);
            } catch (const DomainError &) {
                capped = true;
            }
        }();
        // The flag for the size limit is set last, so once it is true the flag for the refused
        // file address has its final value and needs no wait.
        QTRY_VERIFY(capped);
        QVERIFY(refused);
    }

    // An image whose connection closes early, or that is still arriving when the time-out ends,
    // is a failure; nothing of it is kept, so the next ask fetches it again.
    void loaderFailsCutAndLateImages_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cut") << "cut";
        QTest::newRow("stalls past the time-out") << "late";
    }
    void loaderFailsCutAndLateImages()
    {
        QFETCH(QString, answer);
        LoopbackServer server;
        const QByteArray whole = pngBytes(QSize(8, 6), Qt::green);
        server.always("GET", "/cut.png", ScriptedAnswer::text(200, whole).cutAt(whole.size() / 2));
        // Sends the first 20 bytes and then holds the connection open, so the fetch can end just
        // by its time-out, with part of the picture already received.
        server.always("GET", "/late.png", ScriptedAnswer(200).header("Content-Type", "image/png").chunk(whole.left(20)).hang());
        server.always("GET", "/whole.png", ScriptedAnswer::text(200, whole));
        // A loader of its own keeps the short time-out away from the shared one that the widgets
        // use.
        WebImageLoader loader;
        loader.setTimeout(std::chrono::milliseconds(500));
        // The row's word picks the path: "cut" asks for /cut.png and "late" for /late.png.
        const QUrl url(server.baseUrl() + QLatin1Char('/') + answer + QStringLiteral(".png"));
        expectThrow<DomainError>(loader.fetch(url));
        QVERIFY(!loader.cached(url));
        // A whole image on the same loader is still fetched and kept, with the usual time: on a
        // busy machine the short one may pass before a whole answer has arrived.
        loader.setTimeout(std::chrono::minutes(2));
        const QUrl good(server.baseUrl() + QStringLiteral("/whole.png"));
        QCOMPARE(await(loader.fetch(good)), whole);
        QCOMPARE(loader.cached(good), std::optional<QByteArray>(whole));
    }

    // A preview download that ends after another thumbnail was tapped never shows its bytes
    // under the newer image.
    void stalePreviewNeverLands()
    {
        LoopbackServer server;
        const QByteArray red = pngBytes(QSize(8, 6), Qt::red);
        const QByteArray blue = pngBytes(QSize(8, 6), Qt::blue);
        // Counting the requests tells the button's own load from the later preview load, as both
        // ask for the same address. The first gets a 404, later ones the picture.
        int aAsked = 0;
        int bAsked = 0;
        // The thumbnails fail at once, so the only answers that matter are the previews'.
        server.handle("GET", "/a.png", [&](const RecordedRequest &) {
            return ++aAsked == 1 ? ScriptedAnswer::text(404, "no") : ScriptedAnswer(200).pause().chunk(red);
        });
        server.handle("GET", "/b.png", [&](const RecordedRequest &) {
            return ++bAsked == 1 ? ScriptedAnswer::text(404, "no") : ScriptedAnswer::text(200, blue);
        });
        server.always("GET", "/a-small.png", ScriptedAnswer::text(404, "no"));
        server.always("GET", "/b-small.png", ScriptedAnswer::text(404, "no"));
        const QString base = server.baseUrl();
        // The small picture stands in parentheses and the full one in braces; the preview is
        // expected to use the full one. The server's address replaces %1 at each of its places.
        const QString output = QStringLiteral("## Sources\n- [s](https://s.example)\n## Images\n- ![A](%1/a-small.png){%1/a.png}\n"
                                              "- ![B](%1/b-small.png){%1/b.png}\n")
                                   .arg(base);
        WebSearchLogBox box(searchStep(QStringLiteral("q"), output));
        // Both buttons must have used up their first request by now. Tapping earlier could give
        // the preview the 404 meant for the button.
        QTRY_VERIFY(box.imageButtons().at(0)->isFailed() && box.imageButtons().at(1)->isFailed());

        const QList<WebSearchImage> images = box.displayedImages();
        box.loadPreviewImage(images.at(0));
        // Ensures that the first download has reached the server and is held there, so the second
        // tap really overlaps it.
        QVERIFY(server.waitForPause());
        QVERIFY(box.isLoadingPreviewImage());

        box.loadPreviewImage(images.at(1));
        // Checked before the event loop runs again: choosing another picture must leave no bytes
        // of the earlier one behind.
        QCOMPARE(box.previewImageData(), std::nullopt);
        QSignalSpy settled(&box, &WebSearchLogBox::previewSettled);
        QVERIFY(brevanto::test::waitForSignal(settled));
        QCOMPARE(box.previewImageData(), std::optional<QByteArray>(blue));

        server.resume();
        const QUrl aUrl(base + QStringLiteral("/a.png"));
        // Waits until the older download has ended and been cached. Without this the checks below
        // could pass just because the red picture had not arrived yet.
        QTRY_VERIFY(WebImageLoader::shared().cached(aUrl).has_value());
        QCOMPARE(box.selectedImageForPreview()->url, images.at(1).url);
        QCOMPARE(box.previewImageData(), std::optional<QByteArray>(blue));
        // The overtaken download must end silently: a second signal here would mean that it was
        // treated as the current preview.
        QCOMPARE(settled.size(), 1);
        // One preview opened, for the newer picture, with its bytes under its own name.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().bytesInHand(), std::optional<QByteArray>(blue));
        QCOMPARE(m_opened.first().previewFileName(), QStringLiteral("b.png"));
        QCOMPARE(m_opened.first().previewExtension(), QStringLiteral("png"));
    }

    void failedPreviewCloses()
    {
        LoopbackServer server;
        server.always("GET", "/gone.png", ScriptedAnswer::text(404, "no"));
        const QString output = QStringLiteral("## Images\n- ![G](%1/gone.png)\n").arg(server.baseUrl());
        WebSearchLogBox box(searchStep(QStringLiteral("q"), output));
        box.resize(500, 400);
        box.show();
        QTRY_VERIFY(box.imageButtons().at(0)->isFailed());
        QSignalSpy settled(&box, &WebSearchLogBox::previewSettled);
        box.loadPreviewImage(box.displayedImages().first());
        QVERIFY(brevanto::test::waitForSignal(settled));
        // A failed preview clears the selection as well as the loading state, so the box is ready
        // for another tap.
        QCOMPARE(box.selectedImageForPreview(), std::nullopt);
        QVERIFY(!box.isLoadingPreviewImage());
        QVERIFY(m_opened.isEmpty());
        // The picture was asked for: the box says why it does not open.
        QMessageBox *alert = nullptr;
        // The assignment inside the condition is deliberate: the macro tries again until an alert
        // is up, and the pointer is kept for the checks that follow.
        QTRY_VERIFY((alert = brevanto::test::shownAlert()));
        QCOMPARE(alert->text(), L("web_search_picture_failed_title"));
        QVERIFY(!alert->informativeText().isEmpty());
        alert->close();
    }
};

// Makes a main() with a QApplication, which the widgets above need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(WebSearchStepsTest)
#include "tst_web_search_steps.moc"
