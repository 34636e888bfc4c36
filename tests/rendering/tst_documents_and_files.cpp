#include "Graphemes.h"
#include "LoopbackServer.h"
#include "Pictures.h"
#include "UnreadableMiddle.h"
#include "HostilePictures.h"

#include "files/FilePreview.h"
#include "rendering/AttachmentBubblePreview.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/ImageGenerationLogBox.h"
#include "rendering/MarkdownImageView.h"

#include "platform/ApiKeyProvider.h"
#include "platform/Console.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/PictureReader.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SystemColors.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QtTest>
#include "CallbackScope.h"
#include "PatientWaits.h"
#include "ScrollBars.h"

#include <algorithm>

using namespace brevanto;
using namespace brevanto::test;
using Type = EnhancedMarkdownBlockType;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A document's bytes read block by block, each block with where it begins; and each block read
// again on its own from there, as a document read from a file makes it when it comes into view.
// Nothing when the bytes are no UTF-8.
std::optional<QList<EnhancedMarkdownBlock>> readBack(const QByteArray &bytes)
{
    QList<EnhancedMarkdownBlock> blocks;
    QList<qsizetype> starts;
    if (!readEnhancedMarkdown(bytes, [&](EnhancedMarkdownBlock &&block, qsizetype start) {
            blocks.append(std::move(block));
            starts.append(start);
        }))
        return std::nullopt;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const qsizetype end = i + 1 < blocks.size() ? starts.at(i + 1) : bytes.size();
        const EnhancedMarkdownBlock again = enhancedMarkdownBlockAt(bytes, starts.at(i), end, i);
        if (again != blocks.at(i)) {
            qWarning() << "block" << i << "read again from" << starts.at(i) << "differs:" << again.content.left(80)
                       << "against" << blocks.at(i).content.left(80);
            return std::nullopt;
        }
    }
    return blocks;
}

// "type:content" per block, with the language, number or reference where the block has one.
QString describe(const QList<EnhancedMarkdownBlock> &blocks)
{
    static const char *names[] = {"p", "h1", "h2", "h3", "code", "li", "ol", "img", "hr"};
    QStringList out;
    qint64 expectedId = 0;
    for (const EnhancedMarkdownBlock &block : blocks) {
        QString line = QString::fromLatin1(names[int(block.type)]) + u':' + block.content;
        if (block.language)
            line += QStringLiteral(" [") + *block.language + u']';
        if (block.number)
            line += QStringLiteral(" #") + QString::number(*block.number);
        if (block.imagePath)
            line += QStringLiteral(" (") + *block.imagePath + u')';
        if (block.id != expectedId++)
            line += QStringLiteral(" BAD-ID");
        out.append(line);
    }
    return out.join(QStringLiteral(" | "));
}


// A page that scrolls up and down around what it holds: counts the wheel turns that reach it.
struct Page : QWidget {
    int wheelTurns = 0;
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheelTurns;
        event->accept();
    }
};


// Documents whose blocks lay out far from what their text lets one guess of them: Chinese and
// Japanese paragraphs (each character about twice an average letter) between rules, long lines
// without a space, pictures of many heights.
QString sectionedDocument(const QString &kind)
{
    const QString chinese = QStringLiteral("\u8fd9\u4e2a\u7248\u672c\u4fee\u590d\u4e86\u6587\u4ef6\u9884\u89c8\u7684\u6eda\u52a8\u95ee\u9898\uff0c\u5e76\u4e14\u6539\u8fdb\u4e86\u6392\u7248\u3002");
    const QString japanese = QStringLiteral("\u3053\u306e\u30d0\u30fc\u30b8\u30e7\u30f3\u3067\u306f\u3001\u30d7\u30ec\u30d3\u30e5\u30fc\u306e\u8868\u793a\u304c\u901f\u304f\u306a\u308a\u307e\u3057\u305f\u3002");
    QString out;
    for (int section = 0; section < 12; ++section) {
        out += QStringLiteral("## Section %1\n\n").arg(section);
        if (kind == QLatin1String("cjk")) {
            out += chinese.repeated(8 + section % 5 * 6) + QStringLiteral("\n\n---\n\n");
            out += japanese.repeated(5 + section % 4 * 7) + QStringLiteral("\n\n");
            out += QStringLiteral("- ") + chinese.repeated(1 + section % 3) + QStringLiteral("\n\n---\n\n");
        } else if (kind == QLatin1String("long lines")) {
            out += QStringLiteral("https://example.com/") + QStringLiteral("a1b2c3d4").repeated(40 + section * 9)
                + QStringLiteral("\n\n");
            out += QStringLiteral("Short words, then one run: ") + QStringLiteral("WWMMWW").repeated(30 + section * 11)
                + QStringLiteral("\n\n---\n\n");
            out += QStringLiteral("```\n") + QStringLiteral("x = 1; ").repeated(60 + section * 20)
                + QStringLiteral("\n```\n\n");
        } else {
            const QSize size(30 + section * 17 % 200, 20 + section * 53 % 400);
            out += QStringLiteral("Before the picture.\n\n![Picture %1](data:image/png;base64,%2)\n\n---\n\n")
                       .arg(section)
                       .arg(QString::fromLatin1(pngBytes(size, Qt::darkCyan).toBase64()));
            out += chinese.repeated(1 + section % 4) + QStringLiteral(" \U0001F600\n\n---\n\n");
        }
    }
    return out;
}


} // namespace

class DocumentsAndFilesTest : public QObject {
    Q_OBJECT

    LoopbackServer *m_server = nullptr;
    // What the views asked the file preview to show, in order.
    QList<FilePreviewSource> m_opened;

    int downloadsOf(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : m_server->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = new LoopbackServer(this);
        APIClient::shared().setEndpoint(m_server->baseUrl());
        ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("test-key")); });
        FilePreview::setPresenter([this](const FilePreviewSource &source, QWidget *) { m_opened.append(source); });
    }

    void init() { m_opened.clear(); }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blocks");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank lines") << "  \n\t\n" << "";
        QTest::newRow("lines join") << "a\nb" << "p:a b";
        QTest::newRow("blank splits") << "a\n\nb" << "p:a | p:b";
        QTest::newRow("inner spaces kept") << "  a  \n  b  " << "p:a     b";
        QTest::newRow("headings") << "# Title\n## Two\n### Three" << "h1:Title | h2:Two | h3:Three";
        QTest::newRow("not headings") << "#Title\n####  x" << "p:#Title ####  x";
        QTest::newRow("empty heading and spaces kept") << "# \n#   Title" << "h1: | h1:  Title";
        QTest::newRow("fence with language") << "```python\nprint(1)\n```" << "code:print(1) [python]";
        QTest::newRow("fence without language") << "```\nx\n```" << "code:x";
        QTest::newRow("language untrimmed") << "``` js\nx\n```" << "code:x [ js]";
        QTest::newRow("code keeps inner blank lines") << "```\n\ncode\n\n```" << "code:code\n";
        QTest::newRow("unclosed fence goes last") << "para\n```\nline one\n# not a heading" << "p:para | code:line one\n# not a heading";
        QTest::newRow("text ends at an opening fence") << "```" << "code:";
        QTest::newRow("rules") << "---\n***\n___\n- - -\n  * * *  " << "hr: | hr: | hr: | hr: | hr:";
        QTest::newRow("short marks are text") << "--\n_ _" << "p:-- _ _";
        QTest::newRow("bullets") << "* item\n- item" << "li:item | li:item";
        QTest::newRow("numbered") << "3. third\n99999999999999999999. x" << "ol:third #3 | ol:x #1";
        QTest::newRow("not numbered") << "3.third\n3) third\n  3. third" << "p:3.third 3) third   3. third";
        QTest::newRow("image with words around") << "Intro ![logo](img/logo.png) more" << "img:logo (img/logo.png)";
        QTest::newRow("empty alt, parentheses in alt") << "![](a.png)\n![a (b)](c.png)" << "img: (a.png) | img:a (b) (c.png)";
        QTest::newRow("first image of a line") << "![a](1.png) ![b](2.png)" << "img:a (1.png)";
        // An opener whose "]" is not followed by a target gives way to a later image.
        QTest::newRow("later image after failed openers")
            << "![a]x ![b]() ![c ![d] (e) ![f](g.png)" << "img:f (g.png)";
        QTest::newRow("openers inside the alt text") << "![![![x](y.png)" << "img:![![x (y.png)";
        QTest::newRow("no target after the openers") << "![![![a] ![b](c" << "p:![![![a] ![b](c";
        QTest::newRow("image closes the paragraph") << "text\n![x](y.png)\nmore" << "p:text | img:x (y.png) | p:more";
        QTest::newRow("image in a fence is code") << "```\n![x](y.png)\n```" << "code:![x](y.png)";
        QTest::newRow("paragraph before rule") << "Title\n---" << "p:Title | hr:";
        QTest::newRow("setext stays text") << "Title\n===" << "p:Title ===";
        QTest::newRow("ids in order") << "# A\ntext\n---" << "h1:A | p:text | hr:";
        // CRLF documents read like their LF twins, blank lines included.
        QTest::newRow("crlf") << "# A\r\none\r\ntwo\r\n\r\n- item\r\n```js\r\ncode\r\n```\r\n"
                              << "h1:A | p:one two | li:item | code:code [js]";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, blocks);
        QCOMPARE(describe(parseEnhancedMarkdown(text)), blocks);
        // Read from the text's bytes, as a file is, and each block again from where it begins.
        const std::optional<QList<EnhancedMarkdownBlock>> read = readBack(text.toUtf8());
        QVERIFY(read);
        QCOMPARE(describe(*read), blocks);
    }

    // A file's bytes are read a piece at a time and each block again from where it begins when it
    // comes into view: the blocks are those of the whole text, wherever a piece ends and whatever
    // the bytes hold there. Bytes that are no UTF-8 make no document.
    void fileBytesReadAsTheirText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("mark of byte order at the start") << QByteArray("\xef\xbb\xbf# Title\ntext\n") << true;
        QTest::newRow("mark of byte order at the start of a later line")
            << QByteArray("# Title\n\n\xef\xbb\xbfword\n\n\xef\xbb\xbf- item\n") << true;
        QTest::newRow("no line end at the end") << QByteArray("para\n\n- item") << true;
        QTest::newRow("open code to the end, with a line end")
            << QByteArray("text\n```js\nline\n\n") << true;
        QTest::newRow("open code to the end, without") << QByteArray("```\nline") << true;
        QTest::newRow("paragraph ended by a long line")
            << QByteArray("one\ntwo\n# ") + QByteArray(300000, 'x') + "\nafter\n" << true;
        QTest::newRow("crlf and blank lines of spaces") << QByteArray("a\r\n   \r\nb\r\n\r\n```\r\n\r\nc\r\n```") << true;
        // Pieces of a megabyte: characters of two, three and four bytes at every place of a
        // piece's end, a line longer than a piece, and blocks that run across pieces.
        QByteArray pieces;
        const QByteArray words[] = {"caf\xc3\xa9 ", "\xe6\x97\xa5\xe6\x9c\xac ", "\xf0\x9f\x98\x80 ", "plain "};
        for (int line = 0; pieces.size() < 3 * 1024 * 1024; ++line) {
            pieces += line % 7 == 0 ? "```\n" : line % 5 == 0 ? "- " : line % 11 == 0 ? "\n## " : "";
            for (int word = 0; word < 1 + line % 13; ++word)
                pieces += words[(line + word) % 4];
            pieces += '\n';
            if (line % 97 == 0)
                pieces += QByteArray(1536 * 1024, 'y') + '\n';
        }
        QTest::newRow("across pieces of a megabyte") << pieces << true;
        QTest::newRow("no UTF-8") << QByteArray("# Title\n\xff\xfe text\n") << false;
        QTest::newRow("a character cut off at the end") << QByteArray("# Title\ncaf\xc3") << true;
    }

    void fileBytesReadAsTheirText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        const std::optional<QList<EnhancedMarkdownBlock>> read = readBack(bytes);
        QCOMPARE(read.has_value(), utf8);
        if (!utf8)
            return;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        QCOMPARE(*read, parseEnhancedMarkdown(text));
        // And the document made from the bytes gives each block as parsed.
        EnhancedMarkdownText document(EnhancedMarkdownText::prepareFile(bytes, *EnhancedMarkdownText::measures()),
                                      std::nullopt, std::nullopt);
        QCOMPARE(document.blockCount(), int(read->size()));
        for (int i = 0; i < document.blockCount(); i += std::max<int>(1, document.blockCount() / 50))
            QCOMPARE(document.block(i), read->at(i));
    }

    void ruleTests()
    {
        QVERIFY(isDashRule(u"- -"));
        QVERIFY(isStarRule(u""));
        QVERIFY(isUnderscoreRule(u"___"));
        QVERIFY(!isDashRule(u"-\t-"));
        QVERIFY(!isStarRule(u"*-*"));
    }

    void resolveImagePath_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<std::optional<QString>>("base");
        QTest::addColumn<std::optional<QString>>("resolved");
        using S = std::optional<QString>;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << S("docs") << S("data:image/png;base64,AAAA");
        QTest::newRow("absolute under workspace") << "/workspace/img/a.png" << S("x") << S("img/a.png");
        QTest::newRow("absolute") << "/img/a.png" << S("docs") << S("img/a.png");
        QTest::newRow("relative") << "a.png" << S("docs/guide") << S("docs/guide/a.png");
        QTest::newRow("leading dot slash") << "./a.png" << S("docs/guide") << S("docs/guide/a.png");
        QTest::newRow("empty segments") << "img//a.png" << S("/docs/") << S("docs/img/a.png");
        QTest::newRow("no base") << "a.png" << S() << S("a.png");
        QTest::newRow("workspace prefix") << "workspace/a.png" << S() << S("a.png");
        QTest::newRow("base under workspace") << "a.png" << S("workspace/docs") << S("docs/a.png");
        QTest::newRow("capital data is a file") << "Data:a.png" << S("docs") << S("docs/Data:a.png");
        // A climb is followed while it stays inside the workspace.
        QTest::newRow("parent") << "../a.png" << S("docs/guide") << S("docs/a.png");
        QTest::newRow("parent to the root") << "../../a.png" << S("docs/guide") << S("a.png");
        QTest::newRow("parent then down") << "../img/chart.png" << S("reports/q3") << S("reports/img/chart.png");
        QTest::newRow("inner dots") << "img/./x/../a.png" << S("docs") << S("docs/img/a.png");
        QTest::newRow("absolute with parent") << "/img/../a.png" << S() << S("a.png");
        QTest::newRow("parent in the base") << "a.png" << S("docs/../img") << S("img/a.png");
        QTest::newRow("parent from a workspace base") << "../a.png" << S("workspace/docs") << S("a.png");
        // Only a path that leaves the root is refused, and an encoded dot segment however written.
        QTest::newRow("parent past the root") << "../../../a.png" << S("docs") << S();
        QTest::newRow("parent without a base") << "../a.png" << S() << S();
        QTest::newRow("past the root from a workspace base") << "../../a.png" << S("workspace/docs") << S();
        QTest::newRow("absolute past the root") << "/../etc/passwd" << S() << S();
        QTest::newRow("climb out and back") << "../../docs/a.png" << S("docs") << S();
        QTest::newRow("base past the root") << "a.png" << S("docs/../..") << S();
        QTest::newRow("encoded parent") << "%2e%2E/secret.png" << S("docs") << S();
        // The dot-segment examples of the address standard, from a document in "b/c": the same
        // walk as a web page's, except that a climb above the root is refused.
        const char *const standard[][2] = {
            {"g", "b/c/g"},          {"./g", "b/c/g"},      {"g/", "b/c/g"},      {"/g", "g"},
            {".", "b/c"},            {"..", "b"},           {"../g", "b/g"},      {"../../g", "g"},
            {"../../../g", nullptr}, {"/./g", "g"},         {"/../g", nullptr},   {"g.", "b/c/g."},
            {".g", "b/c/.g"},        {"g..", "b/c/g.."},    {"..g", "b/c/..g"},   {"./../g", "b/g"},
            {"./g/.", "b/c/g"},      {"g/./h", "b/c/g/h"},  {"g/../h", "b/c/h"},  {"/a/b/c/./../../g", "a/g"},
            {"mid/content=5/../6", "b/c/mid/6"},
        };
        for (const auto &[reference, resolved] : standard)
            QTest::newRow(qPrintable(QStringLiteral("standard %1").arg(QLatin1String(reference))))
                << reference << S("b/c") << (resolved ? S(resolved) : S());
        // Addresses of many segments cost their length.
        QTest::newRow("100,000 steps there and back") << QStringLiteral("a/../").repeated(100000) + "x.png" << S("d")
                                                      << S("d/x.png");
        QTest::newRow("100,000 climbs") << QStringLiteral("../").repeated(100000) + "x.png" << S("d") << S();
        QTest::newRow("50,000 deep, then back")
            << QStringLiteral("a/").repeated(50000) + QStringLiteral("../").repeated(49999) + "x.png" << S("d")
            << S("d/a/x.png");
    }

    void resolveImagePath()
    {
        QFETCH(QString, reference);
        QFETCH(std::optional<QString>, base);
        QFETCH(std::optional<QString>, resolved);
        QCOMPARE(MarkdownImageView::resolveImagePath(reference, base), resolved);
    }

    void dataAddresses()
    {
        const QByteArray picture = pngBytes(QSize(8, 6), Qt::green);
        QCOMPARE(MarkdownImageView::imageDataFromDataUrl(QStringLiteral("data:image/png;base64,")
                                                         + QString::fromLatin1(picture.toBase64())),
                 std::optional<QByteArray>(picture));
        QCOMPARE(MarkdownImageView::imageDataFromDataUrl(QStringLiteral("data:text/html;base64,PGI+")), std::nullopt);
        QCOMPARE(MarkdownImageView::imageDataFromDataUrl(QStringLiteral("data:image/png;base64,***")), std::nullopt);
    }

    // A long run without a space is laid out with break opportunities in it, each between two
    // characters as a reader sees them: never inside an emoji's surrogate pair or before a
    // combining accent. The styled runs around it stay on their words.
    // Chinese and Japanese break between their ideographs and kana as between words: a run of them
    // needs none.
    void documentLongRunsGetBreaks_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("needsBreaks");
        QTest::newRow("emoji") << QString(QStringLiteral("\U0001F600")).repeated(700) << true;
        QTest::newRow("emoji with skin tones") << QString(QStringLiteral("\U0001F44D\U0001F3FD")).repeated(300) << true;
        QTest::newRow("flags after an emoji")
            << QStringLiteral("\U0001F600") + QString(QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7")).repeated(150) << true;
        QTest::newRow("CJK") << QString(QStringLiteral("\u6F22\u5B57")).repeated(500) << false;
        QTest::newRow("kana") << QString(QStringLiteral("\u30C6\u30B9\u30C8\u3067\u3059")).repeated(200) << false;
        QTest::newRow("accented letters") << QString(QStringLiteral("e\u0301")).repeated(600) << true;
        QTest::newRow("open brackets") << QString(1000, u'[') << true;
        QTest::newRow("table cells") << QStringLiteral("|a").repeated(600) + u'|' << true;
    }

    void documentLongRunsGetBreaks()
    {
        QFETCH(QString, run);
        QFETCH(bool, needsBreaks);
        EnhancedMarkdownText view(QStringLiteral("See [the docs](https://a.example) ") + run + QStringLiteral(" **now**"),
                                  std::nullopt, std::nullopt);
        const AttributedText shown = view.styledText(0);
        if (needsBreaks)
            QVERIFY(shown.text.count(QChar(0x200B)) >= run.size() / 150);
        else
            QCOMPARE(shown.text.count(QChar(0x200B)), 0);
        QString plain;
        QList<qsizetype> breaks; // positions in the plain text
        for (const QChar c : shown.text) {
            if (c == QChar(0x200B))
                breaks.append(plain.size());
            else
                plain.append(c);
        }
        QCOMPARE(plain, QStringLiteral("See the docs ") + run + QStringLiteral(" now"));
        const std::vector<bool> boundaries = test::characterBoundaries(plain);
        for (const qsizetype at : std::as_const(breaks))
            QVERIFY2(boundaries.at(size_t(at)), qPrintable(QString::number(at)));
        QCOMPARE(shown.runs.size(), 2);
        QCOMPARE(shown.text.mid(shown.runs.at(0).start, shown.runs.at(0).length), QStringLiteral("the docs"));
        QCOMPARE(shown.runs.at(0).link, QUrl(QStringLiteral("https://a.example")));
        QCOMPARE(shown.text.mid(shown.runs.at(1).start, shown.runs.at(1).length), QStringLiteral("now"));
        // The run wraps within the width instead of running off to the side.
        view.resize(300, view.heightForWidth(300));
        QVERIFY(view.heightForWidth(300) > 3 * view.fontMetrics().height());
    }

    void documentInlineAndLinks()
    {
        EnhancedMarkdownText view(QStringLiteral("See [the docs](docs/setup.md) and [site](https://a.example) **now**\n\n"
                                                 "[local](file:///etc/passwd)"),
                                  std::nullopt, std::nullopt);
        const AttributedText first = view.styledText(0);
        QCOMPARE(first.text, QStringLiteral("See the docs and site now"));
        QCOMPARE(first.runs.size(), 3);
        QList<QUrl> opened;
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        for (const AttributedText &text : {first, view.styledText(1)}) {
            for (const InlineRun &run : text.runs) {
                if (run.link)
                    EnhancedMarkdownText::openLink(*run.link);
            }
        }
        // Only the web address leaves the app: a relative target and a file address do not.
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://a.example"))}));
    }


    // Scrolled any way, in a window of any size, every block of a document stands where one
    // layout of the whole document puts it: each under the one before it, as tall as the whole
    // layout has it once laid out, and where the whole layout has it once every block above it is.
    // A block laid out taller than its guess used to move only the blocks down to the end of the
    // area laid out: those after it stood where they had, drawn over the text above them.
    void documentBlocksStandAsTheWholeLayoutHasThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<QSize>("size");
        for (const char *kind : {"cjk", "long lines", "pictures"}) {
            for (const char *scroll : {"page down", "arrow keys", "wheel", "bar dragged", "bar to the end, then page up"}) {
                for (const QSize size : {QSize(700, 700), QSize(1000, 700), QSize(1200, 800)})
                    QTest::addRow("%s, %s, %dx%d", kind, scroll, size.width(), size.height()) << kind << scroll << size;
            }
        }
    }
    void documentBlocksStandAsTheWholeLayoutHasThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, scroll);
        QFETCH(QSize, size);
        const QString text = sectionedDocument(kind);
        DocumentScrollView view(new EnhancedMarkdownText(text, std::nullopt, std::nullopt));
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EnhancedMarkdownText *document = view.document();
        QScrollBar *bar = view.verticalScrollBar();
        const int blocks = int(document->blockCount());

        EnhancedMarkdownText whole(text, std::nullopt, std::nullopt);
        whole.setContentsMargins(document->contentsMargins());
        for (MarkdownImageView *image : whole.imageViews())
            image->load();
        // The reference's pictures are read on workers: the layout to compare with is the one
        // they have once read, however long a loaded machine takes to read them.
        const QList<MarkdownImageView *> references = whole.imageViews();
        QTRY_VERIFY(std::none_of(references.cbegin(), references.cend(),
                                 [](const MarkdownImageView *image) { return image->isLoading(); }));
        const QList<MarkdownImageView *> pictures = document->imageViews();
        const auto misplaced = [&]() -> QString {
            const int width = document->width();
            whole.resize(width, whole.heightForWidth(width));
            const QList<QRectF> expected = whole.blockRects();
            const qreal viewTop = bar->value();
            const qreal viewBottom = viewTop + view.viewport()->height();
            bool aboveLaidOut = true;
            int picture = 0;
            for (int i = 0; i < blocks; ++i) {
                const QRectF rect(0, document->blockTop(i), width, document->blockHeight(i));
                const QString where = QStringLiteral("block %1 of %2 (%3) at %4: ").arg(i).arg(blocks)
                                          .arg(document->block(i).content.left(12)).arg(viewTop);
                bool laidOut = document->isLaidOutDownTo(i, std::numeric_limits<qreal>::infinity());
                if (document->block(i).type == Type::image)
                    laidOut = !pictures.at(picture++)->isLoading();
                if (i > 0) {
                    const qreal gap = rect.top() - document->blockTop(i - 1) - document->blockHeight(i - 1);
                    const qreal expectedGap = expected.at(i).top() - expected.at(i - 1).bottom();
                    if (qAbs(gap - expectedGap) > 0.01)
                        return where + QStringLiteral("%1 px below the block before it, not %2").arg(gap).arg(expectedGap);
                }
                if (laidOut && qAbs(rect.height() - expected.at(i).height()) > 0.01)
                    return where + QStringLiteral("%1 px tall, not %2").arg(rect.height()).arg(expected.at(i).height());
                if (aboveLaidOut && qAbs(rect.top() - expected.at(i).top()) > 0.01)
                    return where + QStringLiteral("at %1, not %2").arg(rect.top()).arg(expected.at(i).top());
                if (rect.bottom() > viewTop && rect.top() < viewBottom && !document->isLaidOutDownTo(i, viewBottom))
                    return where + QStringLiteral("shows, not laid out");
                aboveLaidOut = aboveLaidOut && laidOut;
            }
            return {};
        };
        // Checked once the pictures that came into view have loaded and the view placed them.
        const auto check = [&](const QString &after) {
            QString problem;
            QCoreApplication::processEvents();
            if (QTest::qWaitFor([&] {
                    problem = misplaced();
                    return problem.isEmpty();
                }))
                return true;
            qWarning("%s", qPrintable(after + QStringLiteral(": ") + problem));
            return false;
        };
        QVERIFY(check(QStringLiteral("opened")));

        const auto atEnd = [&] { return bar->value() == bar->maximum(); };
        // The end shows the last block.
        const auto showsTheEnd = [&] {
            // (A picture that came into view loads, and the view places it, after the events
            // that follow.)
            const auto endShows = [&] {
                const qreal lastBottom = document->blockTop(blocks - 1) + document->blockHeight(blocks - 1);
                return atEnd() && qAbs(lastBottom + DocumentScrollView::margin - (bar->value() + view.viewport()->height())) <= 1;
            };
            QTRY_VERIFY2(endShows(), qPrintable(QStringLiteral("ends at %1, the view at %2")
                                                    .arg(document->blockTop(blocks - 1) + document->blockHeight(blocks - 1))
                                                    .arg(bar->value() + view.viewport()->height())));
        };
        int moves = 0;
        if (scroll == QLatin1String("page down")) {
            while (!atEnd() && moves++ < 200) {
                QTest::keyClick(&view, Qt::Key_PageDown);
                QVERIFY(check(QStringLiteral("page down %1").arg(moves)));
            }
        } else if (scroll == QLatin1String("arrow keys")) {
            while (!atEnd() && moves++ < 2000) {
                for (int i = 0; i < 12; ++i)
                    QTest::keyClick(&view, Qt::Key_Down);
                QVERIFY(check(QStringLiteral("arrow keys %1").arg(moves)));
            }
        } else if (scroll == QLatin1String("wheel")) {
            while (!atEnd() && moves++ < 2000) {
                turnWheel(view.viewport(), QPoint(size.width() / 2, size.height() / 2), 3);
                QVERIFY(check(QStringLiteral("wheel %1").arg(moves)));
            }
        } else {
            // The handle taken and moved down as a hand moves it, a little at a time.
            QPoint at = handleOf(bar);
            const int step = scroll == QLatin1String("bar dragged") ? 7 : size.height();
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            while (!atEnd() && moves++ < 400) {
                at.ry() += step;
                QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(bar, &move);
                QVERIFY(check(QStringLiteral("bar dragged %1").arg(moves)));
            }
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
            QVERIFY(check(QStringLiteral("bar released")));
            showsTheEnd();
            if (QTest::currentTestFailed())
                return;
            if (scroll != QLatin1String("bar dragged")) {
                for (moves = 0; bar->value() > 0 && moves < 200; ++moves) {
                    QTest::keyClick(&view, Qt::Key_PageUp);
                    QVERIFY(check(QStringLiteral("page up %1").arg(moves)));
                }
            }
        }
        if (scroll != QLatin1String("bar to the end, then page up"))
            showsTheEnd();
    }


    // Home shows the document's first line at the top and End its last at the foot, whatever the
    // window went through before: resized deep in the document, the blocks above what shows stand
    // at guessed heights again, and a block there that holds at any width (code, a rule, a
    // picture) was taken for what the person reads and kept in place while those above it were
    // laid out, so Home stopped hundreds of pixels short of the top.
    void homeAndEndReachTheEndsAfterAResize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qreal>("depth");
        QTest::addColumn<QSize>("resized");
        for (const char *kind : {"cjk", "long lines", "pictures"}) {
            for (const qreal depth : {0.3, 0.6, 0.9}) {
                for (const QSize size : {QSize(700, 700), QSize(1200, 800), QSize(1000, 400)})
                    QTest::addRow("%s, %.0f%% down, to %dx%d", kind, depth * 100, size.width(), size.height())
                        << kind << depth << size;
            }
        }
    }
    void homeAndEndReachTheEndsAfterAResize()
    {
        QFETCH(QString, kind);
        QFETCH(qreal, depth);
        QFETCH(QSize, resized);
        DocumentScrollView view(new EnhancedMarkdownText(sectionedDocument(kind), std::nullopt, std::nullopt));
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EnhancedMarkdownText *document = view.document();
        QScrollBar *bar = view.verticalScrollBar();
        const int blocks = int(document->blockCount());
        const auto endShows = [&] {
            const qreal lastBottom = document->blockTop(blocks - 1) + document->blockHeight(blocks - 1);
            return bar->value() == bar->maximum()
                && qAbs(lastBottom + DocumentScrollView::margin - (bar->value() + view.viewport()->height())) <= 1;
        };
        const auto where = [&] {
            return QStringLiteral("the view at %1 of %2, the document %3 px tall")
                .arg(bar->value())
                .arg(bar->maximum())
                .arg(document->documentHeight());
        };
        // Read from the top down to the depth, a page at a time, then the window resized there.
        for (int page = 0; page < 100 && bar->value() < depth * bar->maximum(); ++page) {
            QTest::keyClick(&view, Qt::Key_PageDown);
            QCoreApplication::processEvents();
        }
        view.resize(resized);
        QCoreApplication::processEvents();
        QTest::keyClick(&view, Qt::Key_Home);
        QTRY_VERIFY2(bar->value() == 0 && document->y() == 0, qPrintable(where()));

        // Back down and resized again, then to the end.
        for (int page = 0; page < 100 && bar->value() < depth * bar->maximum(); ++page) {
            QTest::keyClick(&view, Qt::Key_PageDown);
            QCoreApplication::processEvents();
        }
        view.resize(1000, 700);
        QCoreApplication::processEvents();
        QTest::keyClick(&view, Qt::Key_End);
        QTRY_VERIFY2(endShows(), qPrintable(where()));
        view.resize(resized);
        QCoreApplication::processEvents();
        QTest::keyClick(&view, Qt::Key_Home);
        QTRY_VERIFY2(bar->value() == 0 && document->y() == 0, qPrintable(where()));
        view.resize(1000, 700);
        QCoreApplication::processEvents();
        QTest::keyClick(&view, Qt::Key_End);
        QTRY_VERIFY2(endShows(), qPrintable(where()));
    }

    // A document taller than a widget can be (QWIDGETSIZE_MAX, some 40 MB of markdown) shows at
    // every depth: the view's document widget was cut at that height, so from there to the end the
    // view showed nothing. At the end the picture and the last paragraph show, and the paragraph's
    // link opens where it is clicked; in the middle, the code shows.
    void documentTallerThanAWidgetShowsEveryPart()
    {
        const QByteArray picture = pngBytes(QSize(200, 100), Qt::darkCyan);
        const QString text = QStringLiteral("# Tables\n\n```\n") + QStringLiteral("let x = 1;\n").repeated(1400000)
            + QStringLiteral("```\n\n![Chart](data:image/png;base64,%1)\n\nSee [the end](https://end.example) of the tables.\n")
                  .arg(QString::fromLatin1(picture.toBase64()));
        DocumentScrollView view(new EnhancedMarkdownText(text, std::nullopt, std::nullopt));
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EnhancedMarkdownText *document = view.document();
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(document->blockCount(), 4);
        QVERIFY2(document->documentHeight() > QWIDGETSIZE_MAX, qPrintable(QString::number(document->documentHeight())));
        QList<QUrl> opened;
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // Where a point of the document stands in the viewport.
        const auto inView = [&](QPointF at) { return at + QPointF(document->x(), -bar->value()); };
        const auto where = [&] {
            return QStringLiteral("the view at %1 of %2, the document %3 px tall")
                .arg(bar->value())
                .arg(bar->maximum())
                .arg(document->documentHeight());
        };

        QTest::keyClick(&view, Qt::Key_End);
        QTRY_VERIFY2(bar->value() == bar->maximum() && document->isLaidOutDownTo(3, document->documentHeight()),
                     qPrintable(where()));
        const QPoint chartMiddle = inView(QPointF(document->blockRects().at(2).left() + 100,
                                                 document->blockTop(2) + document->blockHeight(2) / 2))
                                       .toPoint();
        QTRY_COMPARE(view.viewport()->grab().toImage().pixelColor(chartMiddle), QColor(Qt::darkCyan));
        // The paragraph's words are drawn where it stands, and a click on its link opens it.
        const QList<EnhancedMarkdownText::ShownLine> lines =
            document->shownLines(3, document->blockTop(3), document->documentHeight());
        QCOMPARE(lines.size(), 1);
        const QRect line = QRectF(inView(lines.first().rect.topLeft()), lines.first().rect.size()).toRect();
        const QImage shown = view.viewport()->grab().toImage();
        QVERIFY2(line.top() >= 0 && line.bottom() < shown.height(), qPrintable(where()));
        const QColor background = shown.pixelColor(line.left() - 4, line.center().y());
        int ink = 0;
        for (int x = line.left(); x < line.right(); ++x)
            ink += shown.pixelColor(x, line.center().y()) != background ? 1 : 0;
        QVERIFY2(ink > 10, qPrintable(where()));
        std::optional<QPointF> onLink;
        for (qreal x = lines.first().rect.left(); !onLink && x < lines.first().rect.right(); x += 2) {
            const QPointF at(x, lines.first().rect.center().y());
            if (document->linkAt(at))
                onLink = at;
        }
        QVERIFY(onLink);
        QTest::mouseClick(document, Qt::LeftButton, {}, document->mapFrom(view.viewport(), inView(*onLink).toPoint()));
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://end.example"))}));

        // In the middle of the code, its lines show.
        bar->setValue(bar->maximum() * 3 / 5);
        QTRY_VERIFY2(document->isLaidOutDownTo(1, document->sectionAt(1, bar->value()),
                                               bar->value() + view.viewport()->height()),
                     qPrintable(where()));
        const QImage middle = view.viewport()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < middle.height(); y += 3) {
            for (int x = 20; x < 140; x += 2)
                colours.insert(middle.pixel(x, y));
        }
        QVERIFY2(colours.size() > 2, qPrintable(where()));
        // Back at the top, the heading.
        QTest::keyClick(&view, Qt::Key_Home);
        QTRY_COMPARE(bar->value(), 0);
        QCOMPARE(document->y(), 0);
    }

    // A document shown by parts stands at heights guessed from its text until they show: Chinese
    // and Japanese characters are guessed about twice as wide as a letter, as they are drawn, so
    // that the bar tells where a page of them ends (guessed as Latin letters, such a document
    // stood at half its height until laid out).
    void chineseAndJapaneseAreGuessedNearTheirHeight_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {500, 732, 1032})
            QTest::addRow("%d px", width) << width;
    }
    void chineseAndJapaneseAreGuessedNearTheirHeight()
    {
        QFETCH(int, width);
        const QString text = sectionedDocument(QStringLiteral("cjk"));
        EnhancedMarkdownText guessed(text, std::nullopt, std::nullopt);
        guessed.setLaidOutOnDemand(true);
        guessed.setLayoutWidth(width);
        QCOMPARE(guessed.laidOutBlockCount(), 0);
        EnhancedMarkdownText whole(text, std::nullopt, std::nullopt);
        const qreal laidOut = whole.heightForWidth(width);
        QVERIFY2(qAbs(guessed.documentHeight() - laidOut) < laidOut * 0.15,
                 qPrintable(QStringLiteral("guessed %1 px, laid out %2").arg(guessed.documentHeight()).arg(laidOut)));
    }

    // A table the document reads as one paragraph (its lines are one text) of twenty thousand
    // rows: sent to its end, the view lays out about what it shows, not the paragraph from its
    // start, and shows the paragraph's last line at its foot. Wherever it goes, the lines shown
    // hold the paragraph's text one after the other, none twice and none left out, also where the
    // parts laid out on their own meet; a point on a line finds that line's characters and links;
    // the wheel turned up from the end moves what the person reads by as much as it scrolls, not
    // by what the parts above it turn out to hold once laid out; paged down from the top, the
    // lines are those of one layout of the whole document.
    void longParagraphShowsItsEndAtTheCostOfWhatShows_data()
    {
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<bool>("rightToLeft");
        for (const char *scroll :
             {"end key", "bar dragged to the end", "bar dragged to the end, then the wheel up", "page down from the top"})
            QTest::newRow(scroll) << QString::fromLatin1(scroll) << false;
        QTest::newRow("end key, right to left") << QStringLiteral("end key") << true;
        QTest::newRow("page down from the top, right to left") << QStringLiteral("page down from the top") << true;
    }
    void longParagraphShowsItsEndAtTheCostOfWhatShows()
    {
        QFETCH(QString, scroll);
        QFETCH(bool, rightToLeft);
        QString text = QStringLiteral("Results:\n\n");
        // (Hebrew rows with brackets and numbers, which the bidirectional algorithm reads across.)
        const QString row = rightToLeft ? QStringLiteral("| %1 | [\u05E9\u05D9\u05E8\u05D5\u05EA-%2](https://example.com/%2) | "
                                                         "\u05EA\u05E7\u05D9\u05DF (%3 ms) |\n")
                                        : QStringLiteral("| %1 | [service-%2](https://example.com/%2) | ok | %3 ms |\n");
        for (int at = 0; at < 20000; ++at)
            text += row.arg(at).arg(at % 311).arg(at % 97);
        DocumentScrollView view(new EnhancedMarkdownText(text, std::nullopt, std::nullopt));
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EnhancedMarkdownText *document = view.document();
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(document->blockCount(), 2);
        const AttributedText paragraph = document->styledText(1);
        const qreal viewHeight = view.viewport()->height();

        // What is wrong with the lines of the paragraph in view, if anything.
        const auto shownWrong = [&]() -> QString {
            const qreal viewTop = bar->value();
            const auto lines = document->shownLines(1, viewTop, viewTop + viewHeight);
            if (lines.size() < 2)
                return QStringLiteral("%1 lines show at %2").arg(lines.size()).arg(viewTop);
            const qreal spacing = lines.at(1).rect.top() - lines.at(0).rect.bottom();
            for (qsizetype k = 0; k < lines.size(); ++k) {
                const EnhancedMarkdownText::ShownLine &line = lines.at(k);
                const QString where = QStringLiteral("at %1, line %2 (%3 at %4): ")
                                          .arg(viewTop)
                                          .arg(k)
                                          .arg(paragraph.text.mid(line.start, 16))
                                          .arg(line.start);
                if (k > 0) {
                    const EnhancedMarkdownText::ShownLine &above = lines.at(k - 1);
                    if (line.start != above.start + above.length)
                        return where + QStringLiteral("the line above ends at %1").arg(above.start + above.length);
                    if (qAbs(line.rect.top() - above.rect.bottom() - spacing) > 0.01)
                        return where + QStringLiteral("%1 px below the line above, not %2")
                                           .arg(line.rect.top() - above.rect.bottom())
                                           .arg(spacing);
                }
                // On a line that reads from right to left, its first character may stand anywhere:
                // the one in its middle is one of its own.
                const QPointF at(rightToLeft ? line.rect.center().x() : line.rect.left() + 1, line.rect.center().y());
                const auto found = document->characterAt(at);
                if (!found || found->first != 1 || found->second < line.start || found->second >= line.start + line.length
                    || (!rightToLeft && found->second != line.start))
                    return where + QStringLiteral("a point on it finds %1").arg(found ? found->second : -1);
                if (document->linkAt(at) != paragraph.linkAt(found->second))
                    return where + QStringLiteral("a point on it finds another link");
            }
            return {};
        };
        const auto endShows = [&] {
            const auto lines = document->shownLines(1, bar->value(), bar->value() + viewHeight);
            return bar->value() == bar->maximum() && !lines.isEmpty()
                && lines.last().start + lines.last().length == paragraph.text.size()
                && lines.last().rect.bottom() <= document->blockTop(1) + document->blockHeight(1)
                && qAbs(document->blockTop(1) + document->blockHeight(1) + DocumentScrollView::margin
                        - (bar->value() + viewHeight)) <= 1;
        };

        if (scroll == QLatin1String("page down from the top")) {
            EnhancedMarkdownText whole(text, std::nullopt, std::nullopt);
            whole.setContentsMargins(document->contentsMargins());
            whole.resize(document->width(), whole.heightForWidth(document->width()));
            const auto sameAsWhole = [&]() -> QString {
                const qreal viewTop = bar->value();
                const auto lines = document->shownLines(1, viewTop, viewTop + viewHeight);
                const auto expected = whole.shownLines(1, viewTop, viewTop + viewHeight);
                if (lines.size() != expected.size())
                    return QStringLiteral("at %1, %2 lines, not %3").arg(viewTop).arg(lines.size()).arg(expected.size());
                for (qsizetype k = 0; k < lines.size(); ++k) {
                    if (lines.at(k).rect != expected.at(k).rect || lines.at(k).start != expected.at(k).start
                        || lines.at(k).length != expected.at(k).length)
                        return QStringLiteral("at %1, line %2 shows %3 at %4, not %5 at %6")
                            .arg(viewTop)
                            .arg(k)
                            .arg(paragraph.text.mid(lines.at(k).start, lines.at(k).length))
                            .arg(lines.at(k).rect.top())
                            .arg(paragraph.text.mid(expected.at(k).start, expected.at(k).length))
                            .arg(expected.at(k).rect.top());
                }
                return {};
            };
            for (int page = 0; page < 40; ++page) {
                QTest::keyClick(&view, Qt::Key_PageDown);
                QCoreApplication::processEvents();
                const QString wrong = shownWrong() + sameAsWhole();
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
            return;
        }

        if (scroll == QLatin1String("end key")) {
            QTest::keyClick(&view, Qt::Key_End);
        } else {
            // The handle taken and pulled down past the bar's end in one move of the hand.
            QPoint at = handleOf(bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            at.ry() = bar->height() + 20;
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        }
        QTRY_VERIFY2(endShows(), qPrintable(QStringLiteral("at %1 of %2, the paragraph ends %3 px down the view")
                                                .arg(bar->value())
                                                .arg(bar->maximum())
                                                .arg(document->blockTop(1) + document->blockHeight(1) - bar->value())));
        QVERIFY2(shownWrong().isEmpty(), qPrintable(shownWrong()));
        QVERIFY2(document->laidOutCharacters() < paragraph.text.size() / 4,
                 qPrintable(QStringLiteral("%1 of %2 characters laid out")
                                .arg(document->laidOutCharacters())
                                .arg(paragraph.text.size())));
        if (scroll == QLatin1String("end key")) {
            // And back to the start.
            QTest::keyClick(&view, Qt::Key_Home);
            QTRY_COMPARE(bar->value(), 0);
            const auto first = document->shownLines(1, 0, viewHeight);
            QVERIFY(!first.isEmpty());
            QCOMPARE(first.first().start, 0);
            QVERIFY2(shownWrong().isEmpty(), qPrintable(shownWrong()));
        }
        if (scroll != QLatin1String("bar dragged to the end, then the wheel up"))
            return;

        for (int turn = 0; turn < 40; ++turn) {
            // The line in the middle of the view moves down as far as the view moves up.
            const qreal before = bar->value();
            const auto lines = document->shownLines(1, before + viewHeight / 2, before + viewHeight / 2 + 40);
            QVERIFY(!lines.isEmpty());
            const EnhancedMarkdownText::ShownLine read = lines.first();
            QVERIFY(turnWheel(view.viewport(), QPoint(450, 350), -5));
            QCoreApplication::processEvents();
            const QString wrong = shownWrong();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            const qreal after = bar->value();
            const auto now = document->shownLines(1, after, after + viewHeight);
            const auto holding = std::find_if(now.cbegin(), now.cend(), [&](const EnhancedMarkdownText::ShownLine &line) {
                return line.start <= read.start && read.start < line.start + line.length;
            });
            QVERIFY2(holding != now.cend(), qPrintable(QStringLiteral("turn %1: the line read went").arg(turn)));
            const qreal moved = holding->rect.top() - after - (read.rect.top() - before);
            // (Give or take a line where a part laid out on its own is laid out again from the
            // part above it: its first line was the end of a line of that part.)
            QVERIFY2(qAbs(moved - 5 * QApplication::wheelScrollLines() * bar->singleStep()) <= 1.5 * read.rect.height(),
                     qPrintable(QStringLiteral("turn %1: the line read moved %2 px").arg(turn).arg(moved)));
        }
    }

    // A code block of twenty thousand lines (emoji that stand taller, Hebrew with numbers, tabs,
    // lines too long for one layout): sent to its end, the view lays out about what it shows and
    // draws the end as one layout of the whole document does; the wheel turned up from there moves
    // what shows by as much as it scrolls while the lines above are laid out; Home shows the
    // start as the whole layout does. The code used to be laid out from its first line down to
    // what shows.
    void longCodeBlockShowsItsEndAtTheCostOfWhatShows_data()
    {
        QTest::addColumn<QString>("scroll");
        QTest::newRow("end key") << QStringLiteral("end key");
        QTest::newRow("bar dragged to the end") << QStringLiteral("bar dragged to the end");
    }
    void longCodeBlockShowsItsEndAtTheCostOfWhatShows()
    {
        QFETCH(QString, scroll);
        QString text = QStringLiteral("Build log:\n\n```text\n");
        for (int line = 0; line < 20000; ++line) {
            text += QStringLiteral("[%1] compiling src/module_%2.cpp").arg(line).arg(line % 311);
            if (line % 7 == 3)
                text += QString::fromUtf8(" \xE2\x9C\x85 \xF0\x9F\x9A\x80");
            if (line % 11 == 5)
                text += QStringLiteral(" \u05E9\u05D9\u05E8\u05D5\u05EA %1 (%2)").arg(line % 97).arg(line % 13);
            if (line % 13 == 8)
                text += QStringLiteral("\tdone\t%1 ms").arg(line % 89);
            if (line == 9000 || line == 19990)
                text += QStringLiteral(" data=") + QStringLiteral("a1b2c3d4").repeated(400);
            text += u'\n';
        }
        text += QStringLiteral("```\n\nDone.");
        DocumentScrollView view(new EnhancedMarkdownText(text, std::nullopt, std::nullopt));
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EnhancedMarkdownText *document = view.document();
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(document->blockCount(), 3);
        const int viewHeight = view.viewport()->height();
        const int width = document->width();

        EnhancedMarkdownText whole(text, std::nullopt, std::nullopt);
        whole.setContentsMargins(document->contentsMargins());
        whole.resize(width, whole.heightForWidth(width));
        // The part of `widget` from `top` down, as the view shows it (the blocks' places need not
        // be whole pixels).
        const auto painted = [&](QWidget &widget, qreal top) {
            QImage image(width, viewHeight, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.translate(0, std::floor(top) - top);
            widget.render(&painter, QPoint(), QRegion(0, int(std::floor(top)), width, viewHeight + 1));
            return image;
        };
        // What shows, against the whole layout at the same place from the document's start or end.
        const auto sameAsWhole = [&](bool fromTheEnd) {
            const qreal top = bar->value();
            const qreal wholeTop = fromTheEnd ? top + whole.blockRects().at(2).bottom() - document->blockTop(2)
                    - document->blockHeight(2)
                                              : top;
            return painted(*document, top) == painted(whole, wholeTop);
        };
        const auto endShows = [&] {
            return bar->value() == bar->maximum()
                && qAbs(document->blockTop(2) + document->blockHeight(2) + DocumentScrollView::margin
                        - (bar->value() + viewHeight)) <= 1;
        };

        if (scroll == QLatin1String("end key")) {
            QTest::keyClick(&view, Qt::Key_End);
        } else {
            QPoint at = handleOf(bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            at.ry() = bar->height() + 20;
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        }
        QTRY_VERIFY2(endShows(), qPrintable(QStringLiteral("at %1 of %2").arg(bar->value()).arg(bar->maximum())));
        QVERIFY2(document->laidOutCharacters() < text.size() / 4,
                 qPrintable(QStringLiteral("%1 of %2 characters laid out").arg(document->laidOutCharacters()).arg(text.size())));
        QVERIFY(sameAsWhole(true));

        // The wheel up from the end, past the start of the part laid out first: what showed moves
        // down by what the wheel scrolls, also where the lines above it turn out taller or shorter
        // than they were thought to be (the bar then moves otherwise).
        const int by = 5 * QApplication::wheelScrollLines() * bar->singleStep();
        for (int turn = 0; turn < 60; ++turn) {
            const QImage shown = painted(*document, bar->value());
            QVERIFY(turnWheel(view.viewport(), QPoint(450, 350), -5));
            QCoreApplication::processEvents();
            QVERIFY2(painted(*document, bar->value()).copy(0, by, width, viewHeight - by) == shown.copy(0, 0, width, viewHeight - by),
                     qPrintable(QStringLiteral("turn %1: what showed moved otherwise than by %2 px").arg(turn).arg(by)));
        }

        QTest::keyClick(&view, Qt::Key_Home);
        QTRY_COMPARE(bar->value(), 0);
        QVERIFY(sameAsWhole(false));
    }

    void documentImagesLoadWhenShown()
    {
        const QByteArray picture = pngBytes(QSize(40, 20), Qt::red);
        m_server->always("GET", "/v1/environments/env-1/files/download/reports/chart.png",
                         ScriptedAnswer::text(200, picture));
        m_server->always("GET", "/v1/environments/env-1/files/download/missing.png", ScriptedAnswer::text(404, "{}"));
        m_server->always("GET", "/v1/environments/env-1/files/download/notes.txt", ScriptedAnswer::text(200, "plain text"));
        m_server->always("GET", "/v1/environments/env-1/files/download/up.png",
                         ScriptedAnswer::text(200, pngBytes(QSize(8, 6), Qt::green)));
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&console](const QString &line) { console.append(line); });
        const int before = m_server->requestCount();
        EnhancedMarkdownText view(QStringLiteral("# Report\n![Chart](chart.png)\n![](missing.png)\n![Notes](/notes.txt)\n"
                                                 "![](../up.png)\n![Web](%1/web.png)\n![Out](../../out.png)")
                                      .arg(m_server->baseUrl()),
                                  QStringLiteral("env-1"), QStringLiteral("reports"));
        const QList<MarkdownImageView *> images = view.imageViews();
        QCOMPARE(images.size(), 6);
        QCOMPARE(m_server->requestCount(), before);
        QVERIFY(images.at(0)->isLoading());

        m_server->always("GET", "/web.png", ScriptedAnswer::text(200, pngBytes(QSize(8, 6), Qt::blue)));
        view.resize(600, 800);
        view.show();
        QTRY_VERIFY(std::none_of(images.cbegin(), images.cend(), [](MarkdownImageView *i) { return i->isLoading(); }));
        QVERIFY(images.at(0)->showsImage());
        QVERIFY(images.at(1)->showsPlaceholder());
        QCOMPARE(images.at(1)->placeholderText(), QStringLiteral("Image not found: missing.png"));
        QVERIFY(images.at(2)->showsPlaceholder());
        QCOMPARE(images.at(2)->placeholderText(), QStringLiteral("Notes"));
        // A climb that stays inside the workspace is shown; one that leaves it is never fetched.
        QVERIFY(images.at(3)->showsImage());
        QVERIFY(images.at(4)->showsImage());
        QVERIFY(images.at(5)->showsPlaceholder());
        QCOMPARE(images.at(5)->placeholderText(), QStringLiteral("Out"));
        QVERIFY(console.contains(QStringLiteral("  - Resolved path: reports/chart.png")));
        QVERIFY(console.contains(QStringLiteral("  - Resolved path: up.png")));
        for (const RecordedRequest &request : m_server->requests())
            QVERIFY2(!request.target.contains("out.png"), request.target.constData());

        // The picture opens the file preview with the bytes it shows.
        QVERIFY(images.at(0)->openPreview());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().previewFileName(), QStringLiteral("chart.png"));
        QCOMPARE(m_opened.first().previewExtension(), QStringLiteral("png"));
        QCOMPARE(m_opened.first().bytesInHand(), std::optional<QByteArray>(picture));
        QVERIFY(!images.at(1)->openPreview());
        QCOMPARE(m_opened.size(), 1);

        // Without an environment a workspace image is only a placeholder.
        EnhancedMarkdownText loose(QStringLiteral("![Chart](chart.png)"), std::nullopt, std::nullopt);
        MarkdownImageView *lone = loose.imageViews().first();
        lone->load();
        QVERIFY(lone->showsPlaceholder());
        QCOMPARE(lone->placeholderText(), QStringLiteral("Chart"));
    }

    void imageGenerationPath_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("command");
        QTest::addColumn<std::optional<QString>>("path");
        using S = std::optional<QString>;
        QTest::newRow("absolute saved-to") << "\u2713 Image saved to: /workspace/art/sun.png" << "" << S("art/sun.png");
        QTest::newRow("quoted, upper-case") << "Image saved to: 'renders/logo.PNG'" << "" << S("renders/logo.PNG");
        QTest::newRow("absolute wins over relative")
            << "Image saved to: rel.png\nImage saved to: /workspace/abs.png" << "" << S("abs.png");
        QTest::newRow("command output") << "done" << "python gen.py --output out.jpg" << S("out.jpg");
        QTest::newRow("command -o outside") << "" << "gen -o /tmp/x.gif" << S("/tmp/x.gif");
        QTest::newRow("output wins") << "Image saved to: a.webp" << "gen -o b.png" << S("a.webp");
        QTest::newRow("svg is not an image here") << "Image saved to: a.svg" << "" << S();
        QTest::newRow("space in path, command next") << "Image saved to: my pic.png" << "-o c.png" << S("c.png");
        QTest::newRow("unpaired surrogate in the output")
            << QStringLiteral("\u2713 Image saved to: /workspace/art/sun.png ") + QChar(0xD83D) << "" << S("art/sun.png");
    }

    void imageGenerationPath()
    {
        QFETCH(QString, output);
        QFETCH(QString, command);
        QFETCH(std::optional<QString>, path);
        WorkLogEntry log = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("Image Generation"));
        if (!output.isEmpty())
            log.output = output;
        if (!command.isEmpty())
            log.command = command;
        QCOMPARE(ImageGenerationLogBox::imagePath(log), path);
        QCOMPARE(ImageGenerationLogBox::previewPath(QStringLiteral("out.jpg")), QStringLiteral("/workspace/out.jpg"));
        QCOMPARE(ImageGenerationLogBox::previewPath(QStringLiteral("/tmp/x.gif")), QStringLiteral("/tmp/x.gif"));
    }

    // A picture's description of one character a megabyte long shows its start in the box's two
    // lines, reading no further: the units after it lie on memory no one may read.
    void imageGenerationDescriptionOfOneLongCharacter()
    {
        const test::TextWithUnreadableMiddle description(u'a' + QString(70000, QChar(0x0301)), 1 << 20,
                                                         QStringLiteral("\u0301"));
        QVERIFY(description.isValid());
        ImageGenerationLogBox box(WorkLogEntry::make(WorkLogType::imageGeneration, description.text()));
        box.resize(400, box.heightForWidth(400) > 0 ? box.heightForWidth(400) : 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.showsDescription());
        box.grab();
    }

    void imageGenerationBox()
    {
        const QByteArray picture = pngBytes(QSize(400, 300), Qt::yellow);
        m_server->always("GET", "/v1/environments/env-img/files/download/art/sun.png", ScriptedAnswer::text(200, picture));
        Thread thread;
        thread.id = QStringLiteral("t-1");
        thread.environmentId = QStringLiteral("env-img");
        ThreadsManager::shared().setCurrentThread(thread);
        WorkLogEntry log = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("A sunrise over hills"));
        log.output = QStringLiteral("\u2713 Image saved to: /workspace/art/sun.png");
        ImageGenerationLogBox box(log);
        QVERIFY(box.showsDescription());
        QVERIFY(box.showsPlaceholder());
        QSignalSpy finished(&box, &ImageGenerationLogBox::loadFinished);
        box.show();
        QVERIFY(brevanto::test::waitForSignal(finished));
        QVERIFY(box.showsImage());
        QCOMPARE(box.imageData(), std::optional<QByteArray>(picture));
        QVERIFY(box.openPreview());
        // The preview gets the picture the box holds, named as the run wrote it.
        QCOMPARE(m_opened.size(), 1);
        const FilePreviewSource &opened = m_opened.first();
        QCOMPARE(opened.previewFileName(), QStringLiteral("sun.png"));
        QCOMPARE(opened.previewFilePath(), std::optional<QString>(QStringLiteral("art/sun.png")));
        QCOMPARE(opened.environmentId(), std::optional<QString>(QStringLiteral("env-img")));
        QCOMPARE(opened.bytesInHand(), std::optional<QByteArray>(picture));

        // Each appearance fetches the picture again: a later step may have replaced it. The
        // picture on screen stays while the new one loads.
        const int before = downloadsOf("/v1/environments/env-img/files/download/art/sun.png");
        box.hide();
        box.show();
        QVERIFY(box.showsImage());
        QVERIFY(brevanto::test::waitForSignal(finished, 1));
        QCOMPARE(downloadsOf("/v1/environments/env-img/files/download/art/sun.png"), before + 1);

        WorkLogEntry plain = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("Image Generation"));
        ImageGenerationLogBox headerOnly(plain);
        QVERIFY(!headerOnly.showsDescription());
        QVERIFY(!headerOnly.showsPlaceholder());
        ThreadsManager::shared().setCurrentThread(std::nullopt);
    }

    // A generated picture whose download fails says why in its place, with Retry; its spinner
    // turned for good before. Retry once the file is there shows it.
    void imageGenerationBoxThatCannotBeRead()
    {
        const QByteArray picture = pngBytes(QSize(40, 30), Qt::yellow);
        const QByteArray download = "/v1/environments/env-img/files/download/art/moon.png";
        m_server->enqueue("GET", download, ScriptedAnswer::json(404, QJsonObject{{"error", "No such file"}}));
        m_server->enqueue("GET", download, ScriptedAnswer::text(200, picture));
        Thread thread;
        thread.id = QStringLiteral("t-1");
        thread.environmentId = QStringLiteral("env-img");
        ThreadsManager::shared().setCurrentThread(thread);
        const auto forget = qScopeGuard([] { ThreadsManager::shared().setCurrentThread(std::nullopt); });
        WorkLogEntry log = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("A moonrise"));
        log.output = QStringLiteral("Image saved to: art/moon.png");
        ImageGenerationLogBox box(log);
        QSignalSpy finished(&box, &ImageGenerationLogBox::loadFinished);
        box.show();
        QVERIFY(brevanto::test::waitForSignal(finished));
        QVERIFY(box.showsPlaceholder());
        QVERIFY2(!box.failureText().isEmpty(), "the failed download is told in the picture's place");
        QVERIFY(box.retryButton()->isVisible());

        QTest::mouseClick(box.retryButton(), Qt::LeftButton);
        QVERIFY(brevanto::test::waitForSignal(finished, 1));
        QVERIFY(box.showsImage());
        QVERIFY(box.failureText().isEmpty());
        QCOMPARE(box.imageData(), std::optional<QByteArray>(picture));
    }

    // A view that downloads a workspace file to show it (a document's picture, a created file's
    // card, an attachment in a bubble, a generated picture) and goes before the answer comes (its
    // document closed, its row scrolled away) ends the download: the service sees the connection
    // close. The downloads ran on for nobody, holding the connection and reading the whole file.
    void downloadsEndWithTheirView_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"document picture", "created file", "attachment", "generated picture"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void downloadsEndWithTheirView()
    {
        QFETCH(QString, kind);
        const QByteArray path = "/v1/environments/env-gone/files/download/held/" + kind.toUtf8().replace(' ', '-') + ".png";
        m_server->enqueue("GET", path, ScriptedAnswer::text(200, pngBytes(QSize(8, 8), Qt::red)).pauseBeforeHead());
        const QString file = QStringLiteral("held/") + QString(kind).replace(u' ', u'-') + QStringLiteral(".png");
        Thread thread;
        thread.id = QStringLiteral("t-gone");
        thread.environmentId = QStringLiteral("env-gone");
        ThreadsManager::shared().setCurrentThread(thread);
        const auto forget = qScopeGuard([] { ThreadsManager::shared().setCurrentThread(std::nullopt); });
        QWidget page;
        page.resize(600, 400);
        QPointer<QWidget> view;
        if (kind == QLatin1String("document picture")) {
            view = new EnhancedMarkdownText(QStringLiteral("![Held](%1)").arg(file), QStringLiteral("env-gone"), std::nullopt,
                                            &page);
        } else if (kind == QLatin1String("created file")) {
            view = new CreatedFilesPreview({{QStringLiteral("c-1"), QStringLiteral("/workspace/") + file, QStringLiteral("created")}},
                                           QStringLiteral("env-gone"), &page);
        } else if (kind == QLatin1String("attachment")) {
            MessageAttachment stored;
            stored.id = QStringLiteral("a-gone");
            stored.name = QStringLiteral("held.png");
            stored.type = QStringLiteral("image");
            stored.workspacePath = QStringLiteral("/workspace/") + file;
            view = new AttachmentBubblePreview(stored, QStringLiteral("env-gone"), &page);
        } else {
            WorkLogEntry log = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("A held picture"));
            log.output = QStringLiteral("\u2713 Image saved to: /workspace/") + file;
            view = new ImageGenerationLogBox(log, &page);
        }
        view->resize(500, 300);
        page.show();
        QVERIFY(m_server->waitForPause());
        QCOMPARE(m_server->pausedCount(), 1);
        delete view;
        // (Within half a minute: a transfer left running ends by itself after a minute of silence.)
        QTRY_COMPARE_WITH_TIMEOUT(m_server->pausedCount(), 0, 30000);
    }

    void fileIconsAndColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        QTest::newRow("json any case") << "Data.JSON" << "curlybraces" << SystemColors::orange();
        QTest::newRow("markdown") << "notes.md" << "doc.text" << SystemColors::gray();
        QTest::newRow("text") << "a/b.txt" << "doc.text" << SystemColors::gray();
        QTest::newRow("pdf") << "report.pdf" << "doc.fill" << SystemColors::red();
        QTest::newRow("csv") << "table.csv" << "tablecells" << SystemColors::blue();
        QTest::newRow("html") << "page.html" << "globe" << SystemColors::orange();
        QTest::newRow("code") << "main.py" << "chevron.left.forwardslash.chevron.right" << SystemColors::green();
        QTest::newRow("image") << "/workspace/out/chart.PNG" << "photo" << SystemColors::pink();
        QTest::newRow("other") << "archive.zip" << "doc" << SystemColors::gray();
    }

    void fileIconsAndColours()
    {
        QFETCH(QString, path);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        QCOMPARE(CreatedFileCard::fileIcon(path), icon);
        QCOMPARE(CreatedFileCard::fileColor(path), color);
    }

    void downloadPaths()
    {
        QCOMPARE(CreatedFilesPreview::workspacePath(QStringLiteral("/workspace/out/chart.png")), QStringLiteral("out/chart.png"));
        QCOMPARE(CreatedFilesPreview::workspacePath(QStringLiteral("out/report.pdf")), QStringLiteral("out/report.pdf"));
        QCOMPARE(AttachmentBubblePreview::downloadPath(QStringLiteral("/workspace/uploads/cat.png")), QStringLiteral("uploads/cat.png"));
        QCOMPARE(AttachmentBubblePreview::downloadPath(QStringLiteral("workspace/uploads/cat.png")), QStringLiteral("uploads/cat.png"));
        QCOMPARE(AttachmentBubblePreview::downloadPath(QStringLiteral("/uploads/cat.png")), QStringLiteral("uploads/cat.png"));
        QCOMPARE(AttachmentBubblePreview::downloadPath(QStringLiteral("//workspace/x.png")), QStringLiteral("/workspace/x.png"));
    }

    // A tap opens the one file preview at once, which fetches the file itself: a card keeps its
    // picture's thumbnail, not the file it read it from.
    void cardOpensThePreview()
    {
        const QByteArray chart = pngBytes(QSize(60, 40), Qt::green);
        m_server->always("GET", "/v1/environments/env-2/files/download/out/chart.png", ScriptedAnswer::text(200, chart));
        m_server->always("GET", "/v1/environments/env-2/files/download/reports/q3.pdf", ScriptedAnswer::text(200, "%PDF-1.4"));
        const CreatedFile picture{QStringLiteral("f-1"), QStringLiteral("/workspace/out/chart.png"), QStringLiteral("created")};
        const CreatedFile report{QStringLiteral("f-2"), QStringLiteral("reports/q3.pdf"), QStringLiteral("created")};
        CreatedFilesPreview strip({picture, report}, QStringLiteral("env-2"));
        QCOMPARE(strip.shownNames(), QStringList({"chart.png", "q3.pdf"}));
        QSignalSpy thumbnail(strip.cards().at(0), &CreatedFileCard::thumbnailFinished);
        strip.show();
        QVERIFY(brevanto::test::waitForSignal(thumbnail));
        QVERIFY(strip.cards().at(0)->showsThumbnail());
        QCOMPARE(strip.cards().at(0)->thumbnail().size(), QSize(60, 40));

        strip.cards().at(0)->show();
        QTest::mouseClick(strip.cards().at(0), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(strip.selectedFile()->id, picture.id);
        QCOMPARE(m_opened.at(0).previewFileName(), QStringLiteral("chart.png"));
        QCOMPARE(m_opened.at(0).bytesInHand(), std::nullopt);
        QCOMPARE(m_opened.at(0).previewFilePath(), std::optional<QString>(QStringLiteral("out/chart.png")));
        QCOMPARE(downloadsOf("/v1/environments/env-2/files/download/out/chart.png"), 1);

        QTest::mouseClick(strip.cards().at(1), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(strip.selectedFile()->id, report.id);
        const FilePreviewSource &pdf = m_opened.at(1);
        QCOMPARE(pdf.bytesInHand(), std::nullopt);
        QCOMPARE(pdf.environmentId(), std::optional<QString>(QStringLiteral("env-2")));
        QCOMPARE(pdf.previewFilePath(), std::optional<QString>(QStringLiteral("reports/q3.pdf")));
        QCOMPARE(pdf.previewBasePath(), std::optional<QString>(QStringLiteral("reports")));
        // The strip itself fetched nothing for it.
        QTest::qWait(50);
        QCOMPARE(downloadsOf("/v1/environments/env-2/files/download/reports/q3.pdf"), 0);
    }

    // A strip longer than the page is wide is reached with a plain mouse wheel and with the
    // keyboard: the wheel moves it sideways to its end and then leaves the turn to the page; Tab
    // walks the cards into view and Return opens the one with the focus.
    void longStripByWheelAndKeyboard()
    {
        QList<CreatedFile> files;
        for (int i = 1; i <= 12; ++i)
            files.append({QStringLiteral("f-%1").arg(i), QStringLiteral("out/file-%1.txt").arg(i), QStringLiteral("created")});
        Page page;
        auto *column = new QVBoxLayout(&page);
        auto *before = new QLineEdit(&page);
        column->addWidget(before);
        auto *strip = new CreatedFilesPreview(files, std::nullopt, &page);
        column->addWidget(strip);
        page.resize(600, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);

        QWidget *first = strip->cards().first();
        QVERIFY(turnWheel(first, first->rect().center(), 1));
        QVERIFY(bar->value() > 0);
        QCOMPARE(page.wheelTurns, 0);
        for (int i = 0; i < 50 && bar->value() < bar->maximum(); ++i)
            turnWheel(strip->cards().at(2), QPoint(10, 10), 1);
        QCOMPARE(bar->value(), bar->maximum());
        // At the end the page scrolls on.
        turnWheel(strip->cards().last(), QPoint(10, 10), 1);
        QCOMPARE(page.wheelTurns, 1);
        QVERIFY(turnWheel(strip->cards().last(), QPoint(10, 10), -1));
        QVERIFY(bar->value() < bar->maximum());
        for (int i = 0; i < 50 && bar->value() > 0; ++i)
            turnWheel(strip->cards().at(3), QPoint(10, 10), -1);
        QCOMPARE(bar->value(), 0);

        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        for (int i = 0; i < files.size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        CreatedFileCard *last = strip->cards().last();
        QVERIFY(last->hasFocus());
        const QRect shown = strip->scrollArea()->viewport()->rect();
        const QRect lastCard(last->mapTo(strip->scrollArea()->viewport(), QPoint(0, 0)), last->size());
        QVERIFY2(shown.contains(lastCard), "the focused card is scrolled into view");
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().previewFileName(), QStringLiteral("file-12.txt"));
    }

    // A click on the part of a card that shows at the strip's edge opens that card: the strip
    // stays where it is under the pointer, so the release falls on the card it was pressed on.
    void aClickOnAPartlyShownCardOpensIt()
    {
        QList<CreatedFile> files;
        for (int i = 1; i <= 12; ++i)
            files.append({QStringLiteral("f-%1").arg(i), QStringLiteral("out/file-%1.txt").arg(i), QStringLiteral("created")});
        Page page;
        auto *column = new QVBoxLayout(&page);
        auto *strip = new CreatedFilesPreview(files, std::nullopt, &page);
        column->addWidget(strip);
        page.resize(600, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QWidget *viewport = strip->scrollArea()->viewport();
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        CreatedFileCard *partly = nullptr;
        for (CreatedFileCard *card : strip->cards()) {
            const int left = card->mapTo(viewport, QPoint(0, 0)).x();
            if (left < viewport->width() && left + card->width() > viewport->width())
                partly = card;
        }
        QVERIFY(partly);
        // The last column of the card that shows.
        const QPoint at(viewport->width() - 2 - partly->mapTo(viewport, QPoint(0, 0)).x(), partly->height() / 2);
        QTest::mouseClick(partly, Qt::LeftButton, {}, at);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().previewFileName(), QFileInfo(partly->file().path).fileName());
    }

    void cardThumbnails()
    {
        m_server->always("GET", "/v1/environments/env-3/files/download/out/chart.png",
                         ScriptedAnswer::text(200, pngBytes(QSize(60, 40), Qt::magenta)));
        m_server->always("GET", "/v1/environments/env-3/files/download/broken.png", ScriptedAnswer::text(500, "{}"));
        CreatedFilesPreview strip({{QStringLiteral("a"), QStringLiteral("/workspace/out/chart.png"), QStringLiteral("created")},
                                   {QStringLiteral("b"), QStringLiteral("broken.png"), QStringLiteral("created")},
                                   {QStringLiteral("c"), QStringLiteral("notes.md"), QStringLiteral("modified")}},
                                  QStringLiteral("env-3"));
        QSignalSpy first(strip.cards().at(0), &CreatedFileCard::thumbnailFinished);
        QSignalSpy second(strip.cards().at(1), &CreatedFileCard::thumbnailFinished);
        strip.show();
        QVERIFY(brevanto::test::waitForSignal(first));
        QVERIFY(brevanto::test::waitForSignal(second));
        QVERIFY(strip.cards().at(0)->showsThumbnail());
        // A failed download keeps the symbol.
        QVERIFY(!strip.cards().at(1)->showsThumbnail());
        QVERIFY(!strip.cards().at(2)->showsThumbnail());
    }

    void attachments()
    {
        MessageAttachment local;
        local.name = QStringLiteral("photo.png");
        local.type = QStringLiteral("image");
        local.imageData = pngBytes(QSize(120, 40), Qt::cyan);
        const int requests = m_server->requestCount();
        AttachmentBubblePreview own(local, QStringLiteral("env-4"));
        own.show();
        QTRY_VERIFY(own.showsThumbnail());
        QCOMPARE(m_server->requestCount(), requests);

        m_server->always("GET", "/v1/environments/env-4/files/download/uploads/gone.png", ScriptedAnswer::text(404, "{}"));
        MessageAttachment stored;
        stored.name = QStringLiteral("gone.png");
        stored.type = QStringLiteral("image");
        stored.workspacePath = QStringLiteral("/workspace/uploads/gone.png");
        AttachmentBubblePreview remote(stored, QStringLiteral("env-4"));
        QSignalSpy finished(&remote, &AttachmentBubblePreview::loadFinished);
        remote.show();
        QVERIFY(remote.isLoadingImage());
        QVERIFY(brevanto::test::waitForSignal(finished));
        QVERIFY(!remote.isLoadingImage());
        QVERIFY(!remote.showsThumbnail());

        MessageAttachment capital = stored;
        capital.type = QStringLiteral("Image");
        AttachmentBubblePreview chip(capital, QStringLiteral("env-4"));
        QVERIFY(chip.showsChip());
        QVERIFY(!chip.openPreview());
        QVERIFY(m_opened.isEmpty());
    }

    // A stored message's picture is downloaded for its thumbnail, and the preview opens with
    // those bytes instead of fetching them again.
    void attachmentThumbnailDownloads()
    {
        const QByteArray cat = pngBytes(QSize(160, 90), Qt::darkYellow);
        m_server->always("GET", "/v1/environments/env-5/files/download/uploads/cat.png", ScriptedAnswer::text(200, cat));
        MessageAttachment stored;
        stored.id = QStringLiteral("a-1");
        stored.name = QStringLiteral("cat.png");
        stored.type = QStringLiteral("image");
        stored.workspacePath = QStringLiteral("/workspace/uploads/cat.png");
        AttachmentBubblePreview bubble(stored, QStringLiteral("env-5"));
        QVERIFY(!bubble.showsThumbnail());
        QSignalSpy finished(&bubble, &AttachmentBubblePreview::loadFinished);
        bubble.show();
        QVERIFY(bubble.isLoadingImage());
        QVERIFY(brevanto::test::waitForSignal(finished));
        QVERIFY(!bubble.isLoadingImage());
        QVERIFY(bubble.showsThumbnail());
        QCOMPARE(bubble.displayImageData(), std::optional<QByteArray>(cat));

        QVERIFY(bubble.openPreview());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().previewFileName(), QStringLiteral("cat.png"));
        QCOMPARE(m_opened.first().bytesInHand(), std::optional<QByteArray>(cat));
        QCOMPARE(m_opened.first().previewFilePath(), std::optional<QString>(QStringLiteral("uploads/cat.png")));
        QCOMPARE(downloadsOf("/v1/environments/env-5/files/download/uploads/cat.png"), 1);
    }

    // A phone's 48-megapixel photo (past the 128 MB Qt lets a decoder take) shows in its bubble:
    // read at the square's size, away from the main thread, and kept at that size. Reading it
    // lifts no limit for the rest of the process.
    void bigPhotoInABubble()
    {
        const int limit = QImageReader::allocationLimit();
        MessageAttachment photo;
        photo.name = QStringLiteral("IMG_0001.jpg");
        photo.type = QStringLiteral("image");
        photo.imageData = flatPictureBytes(QSize(8000, 6000), QColor(40, 160, 90), "JPEG");
        AttachmentBubblePreview bubble(photo, QStringLiteral("env-6"));
        bubble.show();
        // The picture comes later: the bubble is there at once, with its spinner.
        QVERIFY(!bubble.showsThumbnail());
        QTRY_VERIFY(bubble.showsThumbnail());
        const auto *picture = bubble.findChild<PictureView *>();
        QVERIFY(picture);
        // Twice the 80-point square on this screen, covering it: at most a few hundred pixels a side.
        QVERIFY2(picture->image().width() <= 400 && picture->image().height() <= 400,
                 qPrintable(QStringLiteral("%1x%2").arg(picture->image().width()).arg(picture->image().height())));
        const QColor shown = picture->image().pixelColor(picture->image().width() / 2, picture->image().height() / 2);
        QVERIFY(qAbs(shown.green() - 160) <= 4);
        QCOMPARE(QImageReader::allocationLimit(), limit);
    }

    // Every picture is checked for what its decoder will take before a pixel is read: a GIF by
    // the canvas its frames are drawn on (not its first frame), a PNG by the bytes a pixel its
    // decoder takes. What is over the allowance is refused as too large, with the picture's size;
    // what is read is kept at the size asked for; a PNG of 16 bits a channel is read row by row at
    // eight bits, so a scanner's picture past the decoders' limit still shows. (Qt's limit is set
    // to 8 MB here, so that small pictures stand for large ones.)
    void picturesAreReadWithinWhatTheirDecodersTake_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("kept");
        QTest::addColumn<QColor>("colour");
        using standin::hostilePictures::deepPng;
        using standin::hostilePictures::gifCanvas;
        const int shown = int(ReadPicture::Outcome::shown);
        const int tooLarge = int(ReadPicture::Outcome::tooLarge);
        const QSize thumbnail(240, 240);
        const QSize screen(2560, 1440);
        const QColor scan(0x40, 0x70, 0xa0);
        QTest::newRow("GIF canvas past the largest picture, as a thumbnail")
            << gifCanvas(QSize(15000, 15000)) << false << thumbnail << tooLarge << QSize(15000, 15000) << QSize() << QColor();
        QTest::newRow("GIF canvas past the largest picture, in the preview")
            << gifCanvas(QSize(15000, 15000)) << true << screen << tooLarge << QSize(15000, 15000) << QSize() << QColor();
        QTest::newRow("GIF canvas past a thumbnail's allowance")
            << gifCanvas(QSize(2000, 2000)) << false << thumbnail << tooLarge << QSize(2000, 2000) << QSize() << QColor();
        QTest::newRow("GIF canvas within the allowance, kept at the thumbnail's size")
            << gifCanvas(QSize(1200, 1200)) << false << thumbnail << shown << QSize(1200, 1200) << QSize(240, 240)
            << QColor();
        QTest::newRow("16-bit PNG past the decoders' limit, as a thumbnail")
            << deepPng(QSize(1600, 1200), scan) << false << thumbnail << shown << QSize(1600, 1200) << QSize(320, 240)
            << scan;
        QTest::newRow("16-bit PNG whole for the preview's zoom, at four bytes a pixel")
            << deepPng(QSize(1600, 1200), scan) << true << QSize() << shown << QSize(1600, 1200) << QSize(1600, 1200)
            << scan;
        QTest::newRow("16-bit grey interlaced PNG")
            << deepPng(QSize(1200, 900), QColor(0x80, 0x80, 0x80), false, true, true) << false << thumbnail << shown
            << QSize(1200, 900) << QSize(320, 240) << QColor(0x80, 0x80, 0x80);
        QTest::newRow("16-bit PNG with alpha")
            << deepPng(QSize(1500, 1500), QColor(0xc0, 0x30, 0x30, 0x80), true) << false << thumbnail << shown
            << QSize(1500, 1500) << QSize(240, 240) << QColor(0xc0, 0x30, 0x30, 0x80);
        QTest::newRow("drawing of 20000 a side, drawn at the thumbnail's size")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\">"
                          "<rect width=\"20000\" height=\"20000\" fill=\"#4070a0\"/></svg>")
            << false << thumbnail << shown << QSize(20000, 20000) << QSize(240, 240) << scan;
        QTest::newRow("8-bit PNG, read straight into the thumbnail")
            << flatPictureBytes(QSize(2400, 1800), scan, "PNG") << false << thumbnail << shown << QSize(2400, 1800)
            << QSize(320, 240) << scan;
        // Decoders that make more than four bytes a pixel of these: read row by row into the copy.
        using standin::hostilePictures::PngPixels;
        using standin::hostilePictures::plainPng;
        using standin::hostilePictures::progressiveJpeg;
        using standin::hostilePictures::runLengthBmp;
        QTest::newRow("grey PNG") << plainPng(QSize(2400, 1800), scan, PngPixels::grey) << false << thumbnail << shown
                                  << QSize(2400, 1800) << QSize(320, 240) << QColor(0x40, 0x40, 0x40);
        QTest::newRow("palette PNG with transparency")
            << plainPng(QSize(2000, 1500), QColor(0x40, 0x70, 0xa0, 0x80), PngPixels::palette) << false << thumbnail
            << shown << QSize(2000, 1500) << QSize(320, 240) << QColor(0x40, 0x70, 0xa0, 0x80);
        QTest::newRow("one-bit PNG") << plainPng(QSize(3000, 2000), Qt::white, PngPixels::blackOrWhite) << false
                                     << thumbnail << shown << QSize(3000, 2000) << QSize(360, 240) << QColor(Qt::white);
        QTest::newRow("interlaced PNG, from its last pass")
            << plainPng(QSize(2001, 1501), scan, PngPixels::colour, true) << false << thumbnail << shown
            << QSize(2001, 1501) << QSize(320, 240) << scan;
        QTest::newRow("interlaced PNG, whole then made smaller")
            << plainPng(QSize(1200, 900), QColor(0x40, 0x70, 0xa0, 0x80), PngPixels::colourAndAlpha, true) << false
            << QSize(1000, 800) << shown << QSize(1200, 900) << QSize(1067, 800) << QColor(0x40, 0x70, 0xa0, 0x80);
        QTest::newRow("BMP compressed by runs") << runLengthBmp(QSize(1400, 1050), scan) << false << thumbnail << shown
                                                << QSize(1400, 1050) << QSize(320, 240) << scan;
        QTest::newRow("BMP past what Qt's decoder makes at four bytes a pixel")
            << runLengthBmp(QSize(2400, 1800), scan) << false << thumbnail << tooLarge << QSize(2400, 1800) << QSize()
            << QColor();
        QTest::newRow("progressive JPEG within the allowance")
            << progressiveJpeg(QSize(800, 600), true) << false << thumbnail << shown << QSize(800, 600)
            << QSize(320, 240) << QColor(0x80, 0x80, 0x80);
        QTest::newRow("progressive JPEG whose blocks pass the allowance")
            << progressiveJpeg(QSize(1600, 1200), false) << false << thumbnail << tooLarge << QSize(1600, 1200)
            << QSize() << QColor();
        // Files that say more than they hold are refused from their bytes: a PNG whose text chunk
        // says 2 GB and ends after fifty bytes is damaged; a drawing whose text inflates past the
        // allowance is too large, its size never read. A drawing compressed within it shows.
        using standin::hostilePictures::inflatingDrawing;
        using standin::hostilePictures::pngWithLongChunk;
        const int cannotShow = int(ReadPicture::Outcome::cannotShow);
        for (const char *kind : {"tEXt", "zTXt", "iTXt"}) {
            QTest::addRow("PNG whose %s chunk runs past its end", kind)
                << pngWithLongChunk(kind) << false << thumbnail << cannotShow << QSize() << QSize() << QColor();
        }
        QTest::newRow("PNG cut inside its pixels")
            << flatPictureBytes(QSize(300, 300), Qt::yellow, "PNG").chopped(40) << false << thumbnail << cannotShow
            << QSize() << QSize() << QColor();
        QTest::newRow("SVGZ that inflates past the allowance, as a thumbnail")
            << inflatingDrawing(20 * 1000 * 1000) << false << thumbnail << tooLarge << QSize() << QSize() << QColor();
        QTest::newRow("SVGZ that inflates past the allowance and says it is small")
            << inflatingDrawing(20 * 1000 * 1000, false) << false << thumbnail << tooLarge << QSize() << QSize()
            << QColor();
        QTest::newRow("SVGZ that inflates past the allowance, in the preview")
            << inflatingDrawing(600 * 1000 * 1000) << true << screen << tooLarge << QSize() << QSize() << QColor();
        QTest::newRow("SVGZ within the allowance") << inflatingDrawing(1000 * 1000) << false << thumbnail << shown
                                                   << QSize(400, 300) << QSize(320, 240) << scan;
    }
    void picturesAreReadWithinWhatTheirDecodersTake()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, preview);
        QFETCH(QSize, box);
        QFETCH(int, outcome);
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, kept);
        QFETCH(QColor, colour);
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(8);
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        const ReadPicture picture = PictureReader::read(
            bytes, box, preview ? PictureReader::Fit::within : PictureReader::Fit::covering,
            preview ? PictureReader::Allowance::largestPicture : PictureReader::Allowance::standard);
        QCOMPARE(int(picture.outcome), outcome);
        QCOMPARE(picture.pictureSize, pictureSize);
        if (outcome != int(ReadPicture::Outcome::shown))
            return;
        QVERIFY2(picture.image.width() <= kept.width() && picture.image.height() <= kept.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(picture.image.width()).arg(picture.image.height())));
        QCOMPARE(picture.image.depth(), 32);
        if (colour.isValid()) {
            const QColor middle = picture.image.pixelColor(picture.image.width() / 2, picture.image.height() / 2);
            QVERIFY2(qAbs(middle.red() - colour.red()) <= 2 && qAbs(middle.green() - colour.green()) <= 2
                         && qAbs(middle.blue() - colour.blue()) <= 2 && qAbs(middle.alpha() - colour.alpha()) <= 2,
                     qPrintable(middle.name(QColor::HexArgb)));
        }
    }

    // What the bubbles, the cards of created files and the preview show of such pictures: a
    // scanner's 16-bit PNG past the decoders' limit as a thumbnail like any photo; a GIF on a canvas
    // past the largest picture in words that say it is too large (the preview with its size).
    void deepScansShowAndHugeCanvasesSaySo()
    {
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(8);
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        const QByteArray scan = standin::hostilePictures::deepPng(QSize(1600, 1200), QColor(0x40, 0x70, 0xa0));
        const QByteArray canvas = standin::hostilePictures::gifCanvas(QSize(15000, 15000));
        const auto bubbleOf = [](const QByteArray &bytes, const QString &name) {
            MessageAttachment attachment;
            attachment.name = name;
            attachment.type = QStringLiteral("image");
            attachment.imageData = bytes;
            return std::make_unique<AttachmentBubblePreview>(attachment, QStringLiteral("env-8"));
        };
        const auto scanBubble = bubbleOf(scan, QStringLiteral("scan.png"));
        const auto canvasBubble = bubbleOf(canvas, QStringLiteral("canvas.gif"));
        scanBubble->show();
        canvasBubble->show();
        QTRY_VERIFY(scanBubble->showsThumbnail());
        QTRY_VERIFY(canvasBubble->showsCannotShow());
        QCOMPARE(canvasBubble->findChild<PictureView *>()->state(), PictureView::State::tooLarge);

        m_server->always("GET", "/v1/environments/env-8/files/download/out/scan.png", ScriptedAnswer::text(200, scan));
        m_server->always("GET", "/v1/environments/env-8/files/download/out/canvas.gif", ScriptedAnswer::text(200, canvas));
        CreatedFilesPreview strip({{QStringLiteral("s"), QStringLiteral("/workspace/out/scan.png"), QStringLiteral("created")},
                                   {QStringLiteral("c"), QStringLiteral("/workspace/out/canvas.gif"), QStringLiteral("created")}},
                                  QStringLiteral("env-8"));
        strip.show();
        QTRY_VERIFY(strip.cards().at(0)->showsThumbnail());
        QTRY_VERIFY(strip.cards().at(1)->showsCannotShow());
    }

    // A picture that cannot be read (here a PNG cut off in its middle) says so in words where it
    // would stand, instead of a spinner or a symbol that promise a picture.
    void unreadablePictureSaysSo()
    {
        const QByteArray whole = flatPictureBytes(QSize(300, 300), Qt::yellow, "PNG");
        MessageAttachment cut;
        cut.name = QStringLiteral("cut.png");
        cut.type = QStringLiteral("image");
        cut.imageData = whole.left(whole.size() / 2);
        AttachmentBubblePreview bubble(cut, QStringLiteral("env-6"));
        QSignalSpy finished(&bubble, &AttachmentBubblePreview::loadFinished);
        bubble.show();
        QVERIFY(brevanto::test::waitForSignal(finished));
        QVERIFY(!bubble.showsThumbnail());
        QVERIFY(bubble.showsCannotShow());
        QVERIFY(!bubble.isLoadingImage());
        // Bytes that are no picture at all keep the bubble's "photo" symbol.
        MessageAttachment text = cut;
        text.imageData = QByteArray("not a picture");
        AttachmentBubblePreview other(text, QStringLiteral("env-6"));
        QSignalSpy otherFinished(&other, &AttachmentBubblePreview::loadFinished);
        other.show();
        QVERIFY(brevanto::test::waitForSignal(otherFinished));
        QVERIFY(!other.showsThumbnail() && !other.showsCannotShow());
    }

    // A portrait photo from a phone is stored lying on its side with a tag saying how to turn it:
    // it stands upright in the message's bubble, in a created file's card and in the picture of
    // an image-generation step.
    void portraitPhotosStandUpright()
    {
        const QByteArray portrait = portraitPhotoBytes();
        MessageAttachment photo;
        photo.name = QStringLiteral("portrait.jpg");
        photo.type = QStringLiteral("image");
        photo.imageData = portrait;
        AttachmentBubblePreview bubble(photo, QStringLiteral("env-7"));
        bubble.show();
        QTRY_VERIFY(bubble.showsThumbnail());
        QVERIFY(isUprightPortrait(bubble.findChild<PictureView *>()->image()));

        // The card crops the upright picture's middle to its landscape area: red above, blue below.
        m_server->always("GET", "/v1/environments/env-7/files/download/out/portrait.jpg", ScriptedAnswer::text(200, portrait));
        CreatedFilesPreview strip({{QStringLiteral("p"), QStringLiteral("/workspace/out/portrait.jpg"), QStringLiteral("created")}},
                                  QStringLiteral("env-7"));
        strip.show();
        CreatedFileCard *card = strip.cards().at(0);
        QTRY_VERIFY(card->showsThumbnail());
        const QImage drawn = card->grab().toImage();
        const qreal dpr = drawn.devicePixelRatio();
        const QColor top = drawn.pixelColor(QPoint(60, 12) * dpr);
        const QColor bottom = drawn.pixelColor(QPoint(60, 78) * dpr);
        QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));

        Thread thread;
        thread.id = QStringLiteral("t-portrait");
        thread.environmentId = QStringLiteral("env-7");
        ThreadsManager::shared().setCurrentThread(thread);
        WorkLogEntry step = WorkLogEntry::make(WorkLogType::imageGeneration, QStringLiteral("Image Generation"));
        step.output = QStringLiteral("Image saved to: /workspace/out/portrait.jpg");
        ImageGenerationLogBox box(step);
        box.show();
        QTRY_VERIFY(box.showsImage());
        QVERIFY(isUprightPortrait(box.findChild<PictureView *>()->image()));
        ThreadsManager::shared().setCurrentThread(std::nullopt);
    }
};

QTEST_MAIN(DocumentsAndFilesTest)
#include "tst_documents_and_files.moc"
