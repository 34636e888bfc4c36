/*
 * Checks the Markdown parsers by comparing what they return for short inputs with written
 * expectations. Blocks and inline runs are first flattened to compact strings, so one table row
 * holds an input and its whole expected result. Further tests cover what streaming relies on: line
 * facts carried on from a shorter prefix must equal facts read afresh, and a text reported as
 * having no open span must keep its runs whatever is appended. The summary parser has its own
 * table, because it treats some of the same input differently.
 */
#include "rendering/AttributedText.h"
#include "rendering/MarkdownBlock.h"
#include "rendering/MarkdownBlockParser.h"
#include "rendering/WebSearchSummaryText.h"

#include <QtTest>

using namespace brevanto;

namespace {

// One line per block, short enough to read a table of expectations at a glance.
QString describe(const MarkdownBlock &block)
{
    switch (block.type) {
    case MarkdownBlockType::paragraph:
        return QStringLiteral("p:") + block.content;
    case MarkdownBlockType::heading1:
        return QStringLiteral("h1:") + block.content;
    case MarkdownBlockType::heading2:
        return QStringLiteral("h2:") + block.content;
    case MarkdownBlockType::heading3:
        return QStringLiteral("h3:") + block.content;
    case MarkdownBlockType::codeBlock:
        // The language is filled in before the content is appended, so a percent sign and digit
        // inside the code are never taken for a placeholder. A fence without a language shows as
        // code[-].
        return QStringLiteral("code[%1]:").arg(block.language.value_or(QStringLiteral("-"))) + block.content;
    case MarkdownBlockType::listItem:
        return QStringLiteral("li:") + block.content;
    case MarkdownBlockType::numberedListItem:
        // A numbered item without a number would show as n-1. That keeps it apart from the 1
        // expected for numbers that cannot be read.
        return QStringLiteral("n%1:").arg(block.number.value_or(-1)) + block.content;
    case MarkdownBlockType::horizontalRule:
        // Content is appended although a rule should have none: the tables expect a bare "hr", so
        // stray content fails the comparison.
        return QStringLiteral("hr") + block.content;
    }
    // Reached only if the type holds none of the values listed above.
    return {};
}

QStringList describeAll(const QString &content)
{
    QStringList out;
    const QList<MarkdownBlock> blocks = parseMarkdownBlocks(content);
    for (const MarkdownBlock &block : blocks)
        out.append(describe(block));
    return out;
}

// "[text|url]" marks a linked run, "[text|-]" a link run without a target, "<b:x>" bold, "<c:x>" code.
QString describe(const AttributedText &text)
{
    // Copies the plain text between runs and wraps each run in its mark. Runs must come sorted and
    // must not overlap, since each copy starts where the previous run ended. For "a **b** c" the
    // text is "a b c" with a run at 2 of length 1: "a " is copied, "<b:b>" added, and the tail
    // from 3 gives " c".
    QString out;
    qsizetype at = 0;
    for (const InlineRun &run : text.runs) {
        out += text.text.mid(at, run.start - at);
        const QString inner = text.text.mid(run.start, run.length);
        switch (run.style) {
        case InlineStyle::link:
            // Both values go into one arg call, which replaces them in a single pass, so a "%2"
            // within the link's label stays as it is.
            out += QStringLiteral("[%1|%2]").arg(inner, run.link ? run.link->toString() : QStringLiteral("-"));
            break;
        case InlineStyle::bold:
            out += QStringLiteral("<b:%1>").arg(inner);
            break;
        case InlineStyle::code:
            out += QStringLiteral("<c:%1>").arg(inner);
            break;
        }
        at = run.start + run.length;
    }
    return out + text.text.mid(at);
}

// Summary blocks are written without heading level, item number or fence language, so the
// expectations cannot tell such blocks apart by them.
QStringList describeSummary(const QString &text)
{
    using Type = WebSearchSummaryText::SimpleBlockType;
    QStringList out;
    const auto blocks = WebSearchSummaryText::parseSummaryBlocks(text);
    for (const auto &block : blocks) {
        // Only three types are tested by name; whatever else the parser returns is shown as code.
        const char *tag = block.type == Type::paragraph ? "p:"
            : block.type == Type::heading               ? "h:"
            : block.type == Type::listItem              ? "li:"
                                                        : "code:";
        out.append(QString::fromLatin1(tag) + block.content);
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first to fill the
// table, and the test of the same name is then repeated for each row.
class MarkdownParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blocks_data()
    {
        // The columns set the type and order of the values in each row, and the names are what
        // QFETCH looks up. Plain string literals streamed into a row are stored as QString, which
        // matches the first column.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("blocks");
        using L = QStringList;

        QTest::newRow("empty") << "" << L{};
        QTest::newRow("only blank lines") << "\n  \n\t\n" << L{};
        QTest::newRow("two lines join with a space") << "  one\ntwo  " << L{"p:one two"};
        QTest::newRow("blank line splits paragraphs") << "one\n\ntwo" << L{"p:one", "p:two"};
        QTest::newRow("paragraph ends at a heading") << "text\n# Title" << L{"p:text", "h1:Title"};
        QTest::newRow("paragraph ends at a bullet") << "text\n- item" << L{"p:text", "li:item"};
        QTest::newRow("paragraph ends at a number") << "text\n2. item" << L{"p:text", "n2:item"};
        // Hyphens directly below text make a rule and leave the text a paragraph; CommonMark would
        // read the two lines as a heading.
        QTest::newRow("paragraph ends at a rule") << "text\n---" << L{"p:text", "hr"};
        QTest::newRow("paragraph ends at a fence") << "text\n```\nx\n```" << L{"p:text", "code[-]:x"};
        QTest::newRow("heading levels keep their trailing text")
            << "# a \n## b\n### c" << L{"h1:a ", "h2:b", "h3:c"};
        QTest::newRow("four number signs are text") << "#### four" << L{"p:#### four"};
        QTest::newRow("marker without its space is text") << "#tag\n-dash\n1.x" << L{"p:#tag -dash 1.x"};
        // Only the paragraph as a whole is trimmed. Inner lines keep their two-space indent and
        // are joined by one more space, hence three spaces before "#" and "3.".
        QTest::newRow("indented markers are text") << "  - a\n  # b\n  3. c" << L{"p:- a   # b   3. c"};
        QTest::newRow("fenced code with language") << "```python\nprint(1)\n```" << L{"code[python]:print(1)"};
        QTest::newRow("language keeps its leading space") << "``` js\nx\n```" << L{"code[ js]:x"};
        // A line that starts with the fence closes the block even with text behind it, and that
        // text appears in no block.
        QTest::newRow("text after the closing fence is ignored") << "```\nx\n```trailing\nafter"
                                                                  << L{"code[-]:x", "p:after"};
        QTest::newRow("lone fence at the end") << "```" << L{"code[-]:"};
        QTest::newRow("unclosed fence keeps what it has") << "```sh\na\n\nb" << L{"code[sh]:a\n\nb"};
        // The lines inside are empty, "x" and empty. The first is dropped and the last kept, which
        // leaves "x" and a line break.
        QTest::newRow("leading blank dropped, trailing kept") << "```\n\nx\n\n```" << L{"code[-]:x\n"};
        QTest::newRow("fence lines are never markup")
            << "```\n# h\n- li\n---\n1. n\n```" << L{"code[-]:# h\n- li\n---\n1. n"};
        QTest::newRow("empty fence") << "```\n```" << L{"code[-]:"};
        QTest::newRow("items need no blank line") << "- a\n* b\n1. c\n2. d" << L{"li:a", "li:b", "n1:c", "n2:d"};
        QTest::newRow("a line after an item is a paragraph") << "- a\nmore" << L{"li:a", "p:more"};
        // Only the marker and one space are removed, so the second space and the trailing one stay
        // in the item.
        QTest::newRow("item content is not trimmed") << "-  a " << L{"li: a "};
        QTest::newRow("number ten") << "10. ten" << L{"n10:ten"};
        QTest::newRow("leading zeros") << "007. x" << L{"n7:x"};
        QTest::newRow("closing parenthesis is text") << "1) x" << L{"p:1) x"};
        QTest::newRow("full stop without space is text") << "1.x" << L{"p:1.x"};
        // Twenty nines exceed the 64-bit range. The line is still a numbered item, with 1 in place
        // of the value.
        QTest::newRow("number past 64 bits shows as 1") << "99999999999999999999. big" << L{"n1:big"};
        // The digit is an Arabic three: it is accepted as a marker, but its value is not read, so
        // 1 is shown rather than 3.
        QTest::newRow("digits of another script show as 1") << QString::fromUtf8("٣. arabic") << L{"n1:arabic"};
        // This line also begins like a bullet item, so the rule has to win over the item. With
        // only two hyphens, as in "- -" below, it is an item whose content is "-".
        QTest::newRow("hyphens with single spaces") << "- - -" << L{"hr"};
        QTest::newRow("three asterisks") << "***" << L{"hr"};
        QTest::newRow("three underscores") << "___" << L{"hr"};
        // A rule may be indented, unlike the item, heading and number markers above.
        QTest::newRow("spaced asterisks with indent") << "   * * *  " << L{"hr"};
        QTest::newRow("two hyphens are text") << "--" << L{"p:--"};
        QTest::newRow("mixed marks are not a rule") << "-*-" << L{"p:-*-"};
        QTest::newRow("hyphen space hyphen is an item") << "- -" << L{"li:-"};
        QTest::newRow("asterisk before a word is text") << "*word" << L{"p:*word"};
        QTest::newRow("asterisk and space make an item") << "* word" << L{"li:word"};
        // Lines are split at the line feed only. The middle line is then a lone carriage return,
        // which does not count as blank, so all three lines join into one paragraph.
        QTest::newRow("carriage return stays in the line") << "a\r\n\r\nb" << L{"p:a\r \r b"};
    }
    void blocks()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, blocks);
        QCOMPARE(describeAll(content), blocks);
    }

    void blockIdsCountFromZero()
    {
        const QList<MarkdownBlock> blocks = parseMarkdownBlocks("# a\n\ntext\n- b\n```\nc\n```\n---");
        // The size is checked first because a failure ends the test here, before the loop compares
        // ids against a wrong list. The blocks are heading, paragraph, item, code and rule, with
        // ids 0 to 4.
        QCOMPARE(blocks.size(), 5);
        for (int i = 0; i < blocks.size(); ++i)
            QCOMPARE(blocks.at(i).id, i);
    }

    // The last line of a streamed text is classified from facts gathered as it grows, or kept
    // from the longer line when the text is cut back: they must be the facts of the line read
    // whole, wherever the pieces or the cut end (inside a run of digits, marks or spaces, or
    // between the halves of a surrogate pair).
    void lineFactsFollowAGrowingLine_data()
    {
        QTest::addColumn<QString>("line");
        // Each such digit takes two UTF-16 units, so pieces of 1 or 3 units end between its
        // halves.
        const QString boldDigit = QString::fromUtf8("\xF0\x9D\x9F\x8F"); // a digit outside the basic plane
        QTest::newRow("digits") << QStringLiteral("0123456789").repeated(30);
        QTest::newRow("digits, then a marker") << QStringLiteral("0123456789").repeated(3) + QStringLiteral(". item");
        QTest::newRow("number that fits, then a marker") << QStringLiteral("42. answer");
        QTest::newRow("digits and a full stop only") << QStringLiteral("1234.");
        QTest::newRow("digits then words") << QStringLiteral("1.5 is not a marker");
        QTest::newRow("another script's digits") << QString::fromUtf8("\xD9\xA3\xD9\xA4. arabic");
        QTest::newRow("digits outside the basic plane") << boldDigit.repeated(5) + QStringLiteral(". x");
        QTest::newRow("dashes") << QString(300, u'-');
        // All but the last character are marks and a space, so facts carried over from the shorter
        // line must still change when the final "x" arrives.
        QTest::newRow("dashes, then a word") << QString(40, u'-') + QStringLiteral(" x");
        QTest::newRow("spaced marks with indent") << QStringLiteral("   * * *  \t ");
        QTest::newRow("mixed marks") << QStringLiteral("-*-*-");
        QTest::newRow("words, then spaces") << QStringLiteral("words") + QString(300, u' ');
        QTest::newRow("spaces, then words") << QString(40, u' ') + QStringLiteral("words  ");
        QTest::newRow("only spaces and tabs") << QStringLiteral(" \t\u00a0 ").repeated(20);
        // Vertical tab and the line separator U+2028 are white space to QChar too, so trailing
        // space is tested beyond blanks and tabs.
        QTest::newRow("vertical tabs at the end") << QStringLiteral("text \v\v\u2028");
        QTest::newRow("heading") << QStringLiteral("## a heading");
    }
    void lineFactsFollowAGrowingLine()
    {
        QFETCH(QString, line);
        for (const int piece : {1, 2, 3, 64}) {
            MarkdownBlockParser::LineFacts grown;
            // The end is capped at the line's size, so the last piece may be shorter: 300
            // characters in pieces of 64 end at 64, 128, 192, 256 and 300. The loop has no
            // condition of its own and relies on the break below.
            for (qsizetype end = std::min<qsizetype>(piece, line.size());; end = std::min<qsizetype>(end + piece, line.size())) {
                const QStringView prefix = QStringView(line).first(end);
                // The facts of the previous, shorter prefix are passed back in, starting from
                // default facts for the first piece. An error in one step is therefore carried
                // into the next ones.
                grown = MarkdownBlockParser::facts(prefix, grown);
                QVERIFY2(grown == MarkdownBlockParser::facts(prefix), qPrintable(QStringLiteral("pieces of %1, at %2").arg(piece).arg(end)));
                // What a cut leaves of the line at this place reads as the prefix does.
                QVERIFY2(MarkdownBlockParser::factsOfPrefix(prefix, MarkdownBlockParser::facts(line)) == grown,
                         qPrintable(QStringLiteral("cut at %1").arg(end)));
                // Tested after the checks so that the whole line is checked as well. Once the end
                // reaches the size it no longer moves, so without this break the loop would not
                // stop.
                if (end == line.size())
                    break;
            }
        }
    }

    void inlineSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "nothing here" << "nothing here";
        QTest::newRow("link") << "see [docs](https://example.com/docs) now"
                              << "see [docs|https://example.com/docs] now";
        // A label whose target is no valid URL still gets the link style, but its run carries no
        // link.
        QTest::newRow("invalid target is styled but not linked") << "[bad](not a url)" << "[bad|-]";
        QTest::newRow("image marker stays literal") << "![pic](https://x.org/a.png)" << "![pic](https://x.org/a.png)";
        QTest::newRow("stray image opener") << "![ and [ok](https://a.io)" << "![ and [ok|https://a.io]";
        QTest::newRow("same link twice") << "[a](https://a.io) and [a](https://a.io)"
                                         << "[a|https://a.io] and [a|https://a.io]";
        QTest::newRow("bold") << "a **b** c" << "a <b:b> c";
        QTest::newRow("code") << "run `ls -la` here" << "run <c:ls -la> here";
        QTest::newRow("link inside bold loses the link") << "**[docs](https://example.com)**" << "<b:docs>";
        QTest::newRow("bold inside code loses its asterisks") << "`**x**`" << "<c:x>";
        QTest::newRow("unclosed asterisks stay") << "**open" << "**open";
        QTest::newRow("unclosed backtick stays") << "a `b" << "a `b";
        QTest::newRow("bold around a link splits nothing else")
            << "x [l](https://l.io) **y** `z`" << "x [l|https://l.io] <b:y> <c:z>";
        // Runs do not nest, so the code span splits the link in two, and both parts keep the
        // target.
        QTest::newRow("code inside a link cuts the link run")
            << "[a `b` c](https://l.io)" << "[a |https://l.io]<c:b>[ c|https://l.io]";
        // The same letter occurs twice in the visible text, and each occurrence must get its own
        // style: bold for the first, code for the second.
        QTest::newRow("identical text earlier takes the style")
            << "**a** then `**a**`" << "<b:a> then <c:a>";
    }
    void inlineSpans()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(inlineAttributedText(text)), expected);
    }

    // A text that reports no opener left open at its end keeps its spans whatever follows it: a
    // long reply is parsed in pieces on that promise. One that reports one can really change.
    void spansLeftOpenAtTheEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leftOpen");

        QTest::newRow("plain words") << "plain words " << false;
        QTest::newRow("every span closed") << "a **b** `c` [d](https://e.io) " << false;
        QTest::newRow("link opener") << "tail [" << true;
        QTest::newRow("link label") << "tail [label" << true;
        // Still open, because a "(" may come next and begin a target. The row with " x" after the
        // bracket shows when that chance is gone.
        QTest::newRow("link label closed") << "tail [label]" << true;
        QTest::newRow("link target opener") << "tail [label](" << true;
        QTest::newRow("link target") << "tail [label](target" << true;
        QTest::newRow("label not followed by a target") << "tail [label] x" << false;
        QTest::newRow("empty label") << "tail [](x " << false;
        QTest::newRow("image opener") << "tail ![label" << false;
        // One asterisk counts as open, since the next character may complete a pair.
        QTest::newRow("one asterisk") << "tail *" << true;
        QTest::newRow("bold opener") << "tail **" << true;
        QTest::newRow("bold text") << "tail **bold" << true;
        QTest::newRow("bold half closed") << "tail **bold*" << true;
        QTest::newRow("single asterisks") << "tail *single* " << false;
        QTest::newRow("code opener") << "tail `" << true;
        QTest::newRow("code text") << "tail `code" << true;
        // Two backticks enclose nothing and make no span, so a later backtick can still close one.
        QTest::newRow("empty code span then an opener") << "tail `` " << true;
        QTest::newRow("spans inside spans") << "**`x`** and `**y**` " << false;
        // The code span is closed, yet the bracket inside it can still become a link once "](y)"
        // follows, so it counts as open.
        QTest::newRow("link opener inside a code span") << "`[a` b " << true;
    }
    void spansLeftOpenAtTheEnd()
    {
        QFETCH(QString, text);
        QFETCH(bool, leftOpen);
        // Starts as the opposite of the expected value, so the test also fails if the call never
        // writes it.
        bool reported = !leftOpen;
        const AttributedText alone = inlineAttributedText(text, &reported);
        QCOMPARE(reported, leftOpen);
        // What may follow: each closes one kind of span, or opens and closes new ones.
        const QStringList continuations{QStringLiteral("x](x)"), QStringLiteral("(x)"), QStringLiteral("x)"),
                                        QStringLiteral("x**"),   QStringLiteral("*"),   QStringLiteral("x`"),
                                        QStringLiteral("*x**"),  QStringLiteral("]"),   QStringLiteral("`"),
                                        QStringLiteral("](y) **z** `w`")};
        bool changed = false;
        for (const QString &continuation : continuations) {
            const AttributedText grown = inlineAttributedText(text + continuation);
            QList<InlineRun> before;
            for (const InlineRun &run : grown.runs) {
                // Runs that lie wholly in the added text are left out. One that begins in the old
                // text and reaches past its end is kept, and then differs from the old run.
                if (run.start < alone.text.size())
                    before.append(run);
            }
            // The visible text is compared as well as the runs, because closing a span removes its
            // markers: "tail **bold" followed by "x**" becomes "tail boldx", which no longer
            // starts with the old text.
            const bool same = grown.text.startsWith(alone.text) && before == alone.runs;
            if (!leftOpen)
                QVERIFY2(same, qPrintable(continuation + QStringLiteral(" changes ") + describe(grown)));
            changed = changed || !same;
        }
        // For an open text at least one continuation must have made a difference, so reporting an
        // opener where nothing can change fails too. A new kind of span needs a continuation in
        // the list that closes it.
        QCOMPARE(changed, leftOpen);
    }

    void summaryBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("blocks");
        using L = QStringList;

        QTest::newRow("empty") << "" << L{};
        QTest::newRow("two paragraphs") << "one\ntwo\n\nthree" << L{"p:one two", "p:three"};
        QTest::newRow("four number signs are text") << "#### four\n#tag" << L{"p:#### four #tag"};
        // All spaces after the number signs go, while the trailing one stays. List items differ:
        // the bullet row below loses one space of two.
        QTest::newRow("heading keeps its trailing space") << "##  Results " << L{"h:Results "};
        QTest::newRow("heading ends a paragraph") << "intro\n# Top" << L{"p:intro", "h:Top"};
        QTest::newRow("list markers") << "-word\n- word\n* star\n\u2022  dot"
                                      << L{"p:-word", "li:word", "li:star", "li: dot"};
        // A tab after the full stop is accepted like a space, and the number itself is not kept in
        // the content.
        QTest::newRow("numbered items lose their marker") << "12. Twelfth\n3.x\n4.\tTab"
                                                         << L{"li:Twelfth", "p:3.x", "li:Tab"};
        QTest::newRow("indented markers are text") << "  - a\n  1. b" << L{"p:- a   1. b"};
        QTest::newRow("fence drops its language") << "```python\na = 1\n# not a heading\n```"
                                                  << L{"code:a = 1\n# not a heading"};
        QTest::newRow("fence closed at once") << "```\n```" << L{"code:"};
        // Here an unclosed fence yields no block and its lines vanish, whereas parseMarkdownBlocks
        // keeps them as code.
        QTest::newRow("unclosed fence loses its lines") << "before\n```\nlost\n- lost" << L{"p:before"};
        QTest::newRow("carriage returns stay in the paragraph") << "a\r\n\r\nb\r" << L{"p:a\r \r b"};
    }
    void summaryBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, blocks);
        QCOMPARE(describeSummary(text), blocks);
    }
};

// Starts a QCoreApplication, so the tests need no display. Widgets cannot be created here, as they
// require a QApplication.
QTEST_GUILESS_MAIN(MarkdownParser)
#include "tst_markdown_parser.moc"
