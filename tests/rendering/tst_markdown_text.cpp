#include "rendering/EnhancedMarkdownText.h"
#include "rendering/LayoutWindows.h"
#include "rendering/MarkdownBlockStyle.h"
#include "rendering/MarkdownLayout.h"
#include "rendering/MarkdownText.h"

#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextLayout.h"

#include "Graphemes.h"
#include "LongTexts.h"
#include "PatientWaits.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>

using namespace brevanto;

namespace {

// The centre of the first line of block `index`, where its first characters are drawn.
QPoint startOfBlock(const MarkdownText &view, int index, qreal x = 4)
{
    const QRectF rect = view.markdownLayout().blockRects().at(index);
    return QPointF(rect.left() + x, rect.top() + 6).toPoint();
}

// A paragraph's styled text laid out whole, in one layout, as a paragraph shows it: 15-point text,
// 4 points between lines, links, bold and code as their runs say.
// Lines one below the other, `spacing` apart.
void layOutLines(QTextLayout &layout, QTextOption::WrapMode wrap, qreal width, qreal spacing)
{
    QTextOption option;
    option.setWrapMode(wrap);
    // A right-to-left paragraph's lines start at the right edge.
    if (layout.text().isRightToLeft())
        option.setAlignment(Qt::AlignRight);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
    }
    layout.endLayout();
}

// Qt 6.4 cuts a run of more than 4096 units of one script wherever the count falls, and letters
// across that cut lose their kerning in a font that kerns them; the views never give Qt such a
// run, and neither does this layout: it begins runs anew where the views may (see UncutTextLayout).
// With `onlyLink`, the same lines drawn black (to be drawn on black with a black pen) but for the
// link of that index among the text's links, in white; emoji keep their colours.
std::unique_ptr<UncutTextLayout> paragraphLaidOutWhole(const AttributedText &text, qreal width, qsizetype onlyLink = -1)
{
    auto out = std::make_unique<UncutTextLayout>(text.text, Fonts::system(15));
    QTextLayout &layout = *out;
    QList<QTextLayout::FormatRange> formats;
    qsizetype links = 0;
    for (const InlineRun &run : text.runs) {
        QTextCharFormat format;
        switch (run.style) {
        case InlineStyle::link:
            format.setForeground(AppTheme::accent());
            format.setFontUnderline(true);
            if (onlyLink >= 0)
                format.setForeground(links == onlyLink ? Qt::white : Qt::black);
            ++links;
            break;
        case InlineStyle::bold:
            format.setFont(Fonts::system(15, QFont::Bold), QTextCharFormat::FontPropertiesAll);
            break;
        case InlineStyle::code:
            format.setFont(Fonts::monospaced(14), QTextCharFormat::FontPropertiesAll);
            if (onlyLink < 0)
                format.setBackground(AppTheme::codeBackground());
            break;
        }
        formats.append({int(run.start), int(run.length), format});
    }
    layout.setFormats(formats);
    layOutLines(layout, QTextOption::WrapAtWordBoundaryOrAnywhere, width, 4);
    // Every line begins a run of text of its own, as the views make it (unless the line starts
    // inside joined letters, which a run begun there would draw apart): Qt 6.4 draws a tab wrongly
    // on a line that starts inside a run holding characters drawn as fewer glyphs before the line
    // (a ligature, an emoji, an accent written as a mark), and makes a line as tall as every font
    // its runs are drawn in, on other lines too.
    // Where the runs begun move a line's end (a kerning pair no longer across it), the runs begin
    // again where the lines now start. Where a line's end still moves after a few passes (back and
    // forth between two places), the runs begun before the first line that starts where no run
    // begins stay, and runs begin where the lines now start from there on.
    QList<int> begun;
    for (int pass = 0; pass < 15; ++pass) {
        QList<int> starts;
        for (int i = 1; i < layout.lineCount(); ++i) {
            if (!joinsAcross(text.text, layout.lineAt(i).textStart()))
                starts.append(layout.lineAt(i).textStart());
        }
        if (pass >= 3) {
            qsizetype moved = 0;
            while (moved < starts.size() && begun.contains(starts.at(moved)))
                ++moved;
            if (moved == starts.size())
                break;
            QList<int> kept;
            for (const int at : std::as_const(begun)) {
                if (at < starts.at(moved))
                    kept.append(at);
            }
            starts = kept + starts.sliced(moved);
        }
        if (starts == begun)
            break;
        QList<QTextLayout::FormatRange> withRuns = formats;
        for (const int start : std::as_const(starts))
            withRuns.append({start, int(text.text.size()) - start, QTextCharFormat()});
        layout.setFormats(withRuns);
        layOutLines(layout, QTextOption::WrapAtWordBoundaryOrAnywhere, width, 4);
        begun = starts;
    }
    return out;
}

// What a block of body text must show, drawn from one layout of its text: a paragraph's text, or
// a list item's bullet in its column and the text beside it, as narrower lines. `textOrigin` is
// where the text stands in the block.
struct WholeBlock {
    std::unique_ptr<UncutTextLayout> layout;
    QPointF textOrigin;
    QImage image;
};
WholeBlock blockLaidOutWhole(MarkdownBlockType type, const AttributedText &text, int width, int height)
{
    WholeBlock out;
    QImage &image = out.image;
    image = QImage(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (type == MarkdownBlockType::listItem) {
        QTextLayout bullet(QStringLiteral("\u2022"), Fonts::system(15));
        layOutLines(bullet, QTextOption::NoWrap, 1e6, 0);
        painter.setPen(AppTheme::textSecondary());
        bullet.draw(&painter, QPointF());
        out.textOrigin = QPointF(bullet.lineAt(0).naturalTextWidth() + markdownstyle::markerSpacing, 0);
    }
    out.layout = paragraphLaidOutWhole(text, width - out.textOrigin.x());
    painter.setPen(AppTheme::textPrimary());
    out.layout->draw(&painter, out.textOrigin);
    return out;
}

// A code block's lines drawn as one layout inside `inside` of `image`, scrolled `scrolled` to the
// left, on the code background: what a code block must show there.
void drawCodeAsOneLayout(QImage &image, const QRect &inside, const QTextLayout &whole, qreal scrolled)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(inside);
    painter.fillRect(inside, AppTheme::codeBackground());
    painter.setPen(AppTheme::textPrimary());
    whole.draw(&painter, QPointF(inside.left() - scrolled, inside.top()));
}

// `text` given to a layout in deltas of `delta` characters, as a streamed reply is, and laid out
// at `width` after each.
void streamInto(MarkdownLayout &layout, const QString &text, qreal width, qsizetype delta = 64)
{
    layout.heightForWidth(width);
    for (qsizetype at = 0; at < text.size(); at += delta) {
        layout.append(QStringView(text).sliced(at, std::min<qsizetype>(delta, text.size() - at)));
        layout.heightForWidth(width);
    }
}

// Where two paintings differ first, as a message; empty when they are the same.
QString firstDifference(const QImage &shown, const QImage &expected)
{
    if (shown.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(shown.width()).arg(shown.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < shown.height(); ++y) {
        if (std::memcmp(shown.constScanLine(y), expected.constScanLine(y), size_t(shown.bytesPerLine())) != 0)
            return QStringLiteral("row %1 of %2 differs").arg(y).arg(shown.height());
    }
    return {};
}

QImage painted(const MarkdownLayout &layout, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    layout.paint(painter, QPointF(0, 0));
    return image;
}

QImage painted(EnhancedMarkdownText &document, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    document.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What a random reply holds besides its mix of scripts, spans, tabs and control characters.
struct Shapes {
    // More characters its font draws as fewer glyphs: ligatures, an accent written as a mark, an
    // emoji asked for by a variation selector.
    bool clusters = false;
    // Real bracket pairs of every length, from a word to the rest of the paragraph, nested, some
    // never closed and some closing brackets alone.
    bool pairs = false;
    // Mostly right-to-left words, in a paragraph that reads from right to left.
    bool rightToLeft = false;
    // Emoji joined into one by zero-width joiners, right after CJK text; runs of them long enough
    // that no letter follows them near.
    bool joinedEmoji = false;
    // Accented capitals, bold and not: Vietnamese capitals with two marks, "É".
    bool capitals = false;
    // Emoji sequences drawn as two glyphs where the emoji font has no glyph for the whole: a
    // keycap, the rainbow flag.
    bool twoGlyphEmoji = false;
};

// A reply of about `size` characters drawn from `seed`: one paragraph mixing Latin, Hebrew, Arabic
// and CJK words, an emoji the fonts have and one none has, numbers, spans and links,
// tabs, control characters, runs of zero-width spaces and long runs without spaces: the text
// whose pieces, windows and segments must still look as one layout of it does.
QString randomReply(quint32 seed, qsizetype size, Shapes shapes = {})
{
    QRandomGenerator random(seed);
    QStringList latin{QStringLiteral("value"), QStringLiteral("the"), QStringLiteral("Docker"),
                      QStringLiteral("na\u0131\u0308ve"), QStringLiteral("caf\u00e9"), QStringLiteral("wrapping"),
                      QStringLiteral("x")};
    QStringList others{
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QStringLiteral("\u05de\u05e8\u05d9\u05e5"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627"), QStringLiteral("\u0627\u0644\u062e\u0627\u062f\u0645"),
        QStringLiteral("\u6f22\u5b57\u30c6\u30b9\u30c8"), QStringLiteral("\u4e2d\u6587"),
        QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("502"), QStringLiteral("3.14"),
        QStringLiteral("\u00a0"), QStringLiteral("(a)"), QStringLiteral("-")};
    if (shapes.clusters) {
        latin << QStringLiteral("office") << QStringLiteral("cafe\u0301") << QStringLiteral("fluffy");
        others.insert(7, QStringLiteral("\u263a\ufe0f"));
    }
    if (shapes.twoGlyphEmoji) {
        others << QString::fromUtf8("1\xEF\xB8\x8F\xE2\x83\xA3") << QString::fromUtf8("\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88");
        latin << QString::fromUtf8("#\xEF\xB8\x8F\xE2\x83\xA3");
    }
    if (shapes.capitals) {
        // Bold inside the bold spans, as any word.
        latin << QStringLiteral("\u00c9T\u00c9") << QStringLiteral("\u1ea4\u1ec4\u1ede") << QStringLiteral("\u00c9")
              << QStringLiteral("\u1ea6NG");
    }
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const auto word = [&] {
        if (shapes.rightToLeft && random.bounded(3) != 0)
            return others.at(random.bounded(4));
        return random.bounded(3) ? latin.at(random.bounded(int(latin.size()))) : others.at(random.bounded(int(others.size())));
    };
    QString out;
    while (out.size() < size) {
        if (shapes.joinedEmoji && random.bounded(4) == 0) {
            // CJK, then joined emoji: now and then a run of them longer than a line.
            for (int i = 1 + random.bounded(20); i > 0; --i)
                out += QStringLiteral("\u6f22\u5b57").at(random.bounded(2));
            out += family.repeated(random.bounded(3) ? 1 + random.bounded(3) : 10 + random.bounded(50));
            continue;
        }
        switch (random.bounded(24)) {
        case 0:
            out += u'\t';
            break;
        case 1:
            out += QChar(0x0001);
            break;
        case 2:
            out += QString(1 + random.bounded(6), QChar(0x200B));
            break;
        case 3: {
            // A long run without spaces, of one script or of several.
            const int length = 50 + random.bounded(300);
            QString run;
            while (run.size() < length)
                run += random.bounded(4) ? word() : QStringLiteral("\u200B");
            out += run.remove(u' ');
            break;
        }
        case 4:
            out += QStringLiteral("`") + word() + u' ' + word() + QStringLiteral("` ");
            break;
        case 5:
            out += QStringLiteral("**") + word() + u' ' + word() + QStringLiteral("** ");
            break;
        case 6:
            out += QStringLiteral("[") + word() + u' ' + word() + QStringLiteral("](https://example.com/") +
                   QString::number(random.bounded(1000)) + QStringLiteral(") ");
            break;
        case 7:
            out += word() + u'\t' + word();
            break;
        default:
            out += word() + u' ';
            break;
        }
    }
    if (shapes.rightToLeft)
        out.prepend(QStringLiteral("\u05e9\u05dc\u05d5\u05dd "));
    if (!shapes.pairs)
        return out;
    // An opening bracket after a space, its closing one before a later space; the lengths drawn
    // on every scale.
    QRandomGenerator pairs(seed * 7919u + 17u);
    struct Open {
        qsizetype closeAt;
        QChar closing;
    };
    std::vector<Open> open;
    const QString openers = QStringLiteral("([{\u300c");
    const QString closers = QStringLiteral(")]}\u300d");
    QString with;
    for (qsizetype i = 0; i < out.size(); ++i) {
        with += out.at(i);
        if (out.at(i) == u' ' && i + 1 < out.size() && out.at(i + 1) != u' ') {
            if (pairs.bounded(9) == 0) {
                const int kind = pairs.bounded(10) < 7 ? 0 : int(pairs.bounded(4));
                const int scale = int(pairs.bounded(5));
                const qsizetype length = scale == 0 ? 1 + pairs.bounded(10)
                    : scale == 1                    ? 10 + pairs.bounded(100)
                    : scale == 2                    ? 100 + pairs.bounded(1000)
                    : scale == 3                    ? 1000 + pairs.bounded(6000)
                                                    : out.size();
                with += openers.at(kind);
                if (pairs.bounded(12) != 0)
                    open.push_back({i + length, closers.at(kind)});
            } else if (pairs.bounded(60) == 0) {
                with += closers.at(pairs.bounded(4));
            }
        }
        if (i + 1 < out.size() && out.at(i + 1) == u' ' && out.at(i) != u' ') {
            // The closing brackets due here, innermost first; now and then one out of turn.
            while (!open.empty() && open.back().closeAt <= i) {
                with += open.back().closing;
                open.pop_back();
            }
            if (!open.empty() && pairs.bounded(200) == 0) {
                const qsizetype k = pairs.bounded(int(open.size()));
                with += open.at(k).closing;
                open.erase(open.begin() + k);
            }
        }
    }
    return with;
}

// The character a layout of the whole paragraph finds under `point`, as the views look: on a
// line, within the text it shows (whether that is the character drawn there is
// `linksAnswerOnTheirDrawnLetters`'s question).
std::optional<qsizetype> characterInWhole(const QTextLayout &whole, const QPointF &point)
{
    return characterAt(whole, whole.lineCount(), point);
}

std::optional<QUrl> linkInWhole(const QTextLayout &whole, const AttributedText &styled, const QPointF &point)
{
    const std::optional<qsizetype> at = characterInWhole(whole, point);
    return at ? styled.linkAt(*at) : std::nullopt;
}

} // namespace

class MarkdownTextTest : public QObject {
    Q_OBJECT

private:
    QList<QUrl> opened;

private Q_SLOTS:
    void init()
    {
        opened.clear();
        ExternalBrowser::setOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    void cleanup() { ExternalBrowser::setOpener({}); }

    void linksOpenThroughTheOneOpener_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("web link") << "[docs](https://example.com/docs) more" << QStringList{"https://example.com/docs"};
        QTest::newRow("mail link") << "[mail](mailto:team@example.com) more" << QStringList{"mailto:team@example.com"};
        QTest::newRow("other scheme is refused") << "[run](file:///etc/passwd) more" << QStringList{};
        QTest::newRow("invalid target is inert") << "[bad](not a url) more" << QStringList{};
        QTest::newRow("link lost inside bold") << "**[docs](https://example.com)** more" << QStringList{};
    }
    void linksOpenThroughTheOneOpener()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, expected);
        MarkdownText view(content);
        view.resize(400, view.heightForWidth(400));
        view.show();
        QTest::mouseClick(&view, Qt::LeftButton, {}, startOfBlock(view, 0));
        QStringList urls;
        for (const QUrl &url : std::as_const(opened))
            urls.append(url.toString());
        QCOMPARE(urls, expected);
    }

    // A link answers a click on its drawn letters, in the chat and in the document view, also on a
    // right-to-left line that holds tabs, where Qt's own hit test answers with the tabs (on a line
    // that ends in tabs, at every x). Where the link is drawn is read from the pixels: the accent
    // colour of its letters and underline.
    void linksAnswerOnTheirDrawnLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const QString link = QStringLiteral("[na\u0131\u0308ve \u05de\u05e8\u05d9\u05e5](https://example.com/25)");
        const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
        QTest::newRow("right-to-left line ending in two tabs") << hebrew + u' ' + link + QStringLiteral(" \t\tvalue the") << 173;
        QTest::newRow("link starting a right-to-left line that ends in a tab")
            << hebrew + QStringLiteral(" \u05e2\u05d5\u05dc\u05dd ") + link + QStringLiteral(" \t\t\u05de\u05e8\u05d9\u05e5") << 100;
        QTest::newRow("link after a tab on a right-to-left line")
            << hebrew + QStringLiteral("\t[value](https://example.com/25) ") + hebrew << 300;
        QTest::newRow("left to right, with tabs") << QStringLiteral("Docker\t[na\u0131\u0308ve value](https://example.com/25)\t\tmore") << 300;
    }
    void linksAnswerOnTheirDrawnLetters()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QStringList link{QStringLiteral("https://example.com/25")};
        MarkdownText chat(text);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        for (QWidget *view : {static_cast<QWidget *>(&chat), static_cast<QWidget *>(&document)}) {
            const char *where = view == &chat ? "in the chat" : "in the document";
            view->resize(width, view->heightForWidth(width));
            view->show();
            QImage image(view->size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The columns that show the link's ink, and how far down it reaches; the other text
            // is white.
            QList<bool> ink(image.width(), false);
            int top = image.height();
            int bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (qBlue(pixel) > qRed(pixel) + 60) {
                        ink[x] = true;
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            QVERIFY2(bottom >= 0, where);
            // The link stands on one line here, its underline joining its letters: a point at its
            // middle height answers with the link in every column that shows it, and in no column
            // beside it (the columns where its ink begins and ends, partly covered, aside).
            const int y = (top + bottom) / 2;
            const auto inkedAt = [&](int x) { return x >= 0 && x < image.width() && ink[x]; };
            int onLink = 0;
            for (int x = 0; x < image.width(); ++x) {
                const bool inked = inkedAt(x);
                if (inked != inkedAt(x - 1) || inked != inkedAt(x + 1))
                    continue;
                opened.clear();
                QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
                QStringList urls;
                for (const QUrl &url : std::as_const(opened))
                    urls.append(url.toString());
                QVERIFY2(urls == (inked ? link : QStringList()),
                         qPrintable(QStringLiteral("%1 at %2, %3 %4 (link drawn from %5 to %6 px down)")
                                        .arg(QLatin1String(where)).arg(x).arg(y)
                                        .arg(inked ? QStringLiteral("on the link") : QStringLiteral("beside it"))
                                        .arg(top).arg(bottom)));
                onLink += inked ? 1 : 0;
            }
            QVERIFY2(onLink > 20, where);
        }
    }

    // Every pixel a link draws answers a click with that link, and no letter beside it does, in
    // right-to-left paragraphs with and without tabs and in left-to-right ones with right-to-left
    // words and emoji drawn as two glyphs: in the chat, finished and streamed, and in the document
    // view. Qt's own hit test moved a right-to-left line by the width of the spaces that end it
    // (the left part of a link's leftmost letter answered with the character after the link); on
    // a left-to-right line it answered by the nearer half of a character (the left part of a
    // right-to-left word's leftmost letter opened the word after it, the right glyph of a keycap
    // the next character); and an accent on a capital rises above its line. Where each link draws
    // is read from one layout of the paragraph with that link alone in white; a pixel counts when
    // it is at least half covered and the pixels beside it are ink of the link too (at the ends
    // of a stroke a pixel is shared with what is drawn beside it).
    void linksAnswerOnEveryDrawnPixel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        for (const int width : {500, 173}) {
            // Accented capitals, on even seeds, rise above their line into the room between lines.
            for (quint32 seed = 1; seed <= 6; ++seed) {
                const char *capitals = seed % 2 ? "" : " with capitals";
                const QString withTabs = randomReply(seed, 3000, {.rightToLeft = true, .capitals = seed % 2 == 0});
                QTest::addRow("right to left%s with tabs, seed %u, %d px", capitals, seed, width) << withTabs << width;
                QTest::addRow("right to left%s, seed %u, %d px", capitals, seed, width)
                    << QString(withTabs).replace(u'\t', u' ') << width;
                // Left-to-right paragraphs with right-to-left words, in links too, and emoji that a
                // font draws as two glyphs (a keycap, the rainbow flag); a paragraph of mostly
                // right-to-left words that starts with an English one reads from left to right.
                if (seed == 1) {
                    const QString mixed = randomReply(seed + 100, 3000, {.clusters = true, .twoGlyphEmoji = true});
                    QTest::addRow("left to right, mixed, seed %u, %d px", seed, width) << mixed << width;
                }
                if (seed == 2) {
                    const QString mostly = QStringLiteral("Docker ") + randomReply(seed + 100, 3000, {.rightToLeft = true});
                    QTest::addRow("left to right, mostly right-to-left words, seed %u, %d px", seed, width) << mostly << width;
                }
            }
        }
    }
    void linksAnswerOnEveryDrawnPixel()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        const int height = document.heightForWidth(width);
        document.resize(width, height);
        document.show();
        MarkdownText finished(text);
        finished.resize(width, height);
        finished.show();
        MarkdownText streamed;
        streamed.resize(width, 100);
        streamed.show();
        for (qsizetype at = 0; at < text.size(); at += 64)
            streamed.appendContent(QStringView(text).sliced(at, std::min<qsizetype>(64, text.size() - at)));
        streamed.resize(width, height);
        QCOMPARE(streamed.heightForWidth(width), height);
        QCOMPARE(finished.markdownLayout().blocks().size(), 1);
        QCOMPARE(finished.markdownLayout().blocks().constFirst().type, MarkdownBlockType::paragraph);
        const QPoint origin = finished.markdownLayout().blockRects().constFirst().topLeft().toPoint();

        const AttributedText styled = document.styledText(0);
        QList<QUrl> links;
        QList<InlineRun> linkRuns;
        for (const InlineRun &run : styled.runs) {
            if (run.style == InlineStyle::link) {
                links.append(run.link.value_or(QUrl()));
                linkRuns.append(run);
            }
        }
        QVERIFY(links.size() >= 2);
        const std::unique_ptr<UncutTextLayout> whole = paragraphLaidOutWhole(styled, width);
        int pixels = 0;
        for (qsizetype k = 0; k < links.size(); ++k) {
            if (!links.at(k).isValid())
                continue;
            // Emoji keep their own colours: what the link draws is what differs from the same
            // paragraph with the link drawn black too.
            const auto drawn = [&](qsizetype only) {
                QImage image(width, height, QImage::Format_ARGB32);
                image.fill(Qt::black);
                const std::unique_ptr<UncutTextLayout> whole = paragraphLaidOutWhole(styled, width, only);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::black);
                whole->draw(&painter, origin);
                return image;
            };
            QImage ink = drawn(k);
            const QImage without = drawn(links.size());
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (ink.pixel(x, y) == without.pixel(x, y))
                        ink.setPixel(x, y, qRgb(0, 0, 0));
                }
            }
            const auto inked = [&](int x, int y) { return x >= 0 && x < width && qGray(ink.pixel(x, y)) > 0; };
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (qGray(ink.pixel(x, y)) < 128 || !inked(x - 1, y) || !inked(x + 1, y))
                        continue;
                    ++pixels;
                    for (QWidget *view : {static_cast<QWidget *>(&finished), static_cast<QWidget *>(&streamed),
                                          static_cast<QWidget *>(&document)}) {
                        opened.clear();
                        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
                        const char *where = view == &finished ? "finished" : view == &streamed ? "streamed" : "document";
                        QVERIFY2(opened == QList<QUrl>{links.at(k)},
                                 qPrintable(QStringLiteral("%1: link %2 (%3) drawn at %4, %5 opens %6")
                                                .arg(QLatin1String(where)).arg(k).arg(links.at(k).toString())
                                                .arg(x).arg(y)
                                                .arg(opened.isEmpty() ? QStringLiteral("nothing") : opened.constFirst().toString())));
                    }
                }
            }
            // Nothing beside the link opens it: on each of its lines, the room within a dozen
            // pixels of it that no advance of its glyphs covers (the space beside it, the letters
            // around it), read from the same layout, by its glyphs' places. A link whose target
            // another link shares is passed over.
            if (links.count(links.at(k)) > 1)
                continue;
            const InlineRun &run = linkRuns.at(k);
            for (int i = 0; i < whole->lineCount(); ++i) {
                const QTextLine line = whole->lineAt(i);
                const int from = std::max(line.textStart(), int(run.start));
                const int to = std::min(line.textStart() + line.textLength(), int(run.start + run.length));
                if (from >= to)
                    continue;
                QList<std::pair<qreal, qreal>> advances;
                for (const QGlyphRun &glyphs : line.glyphRuns(from, to - from)) {
                    const QList<QPointF> positions = glyphs.positions();
                    const QList<QPointF> sizes = glyphs.rawFont().advancesForGlyphIndexes(glyphs.glyphIndexes());
                    for (qsizetype g = 0; g < positions.size() && g < sizes.size(); ++g) {
                        if (sizes.at(g).x() > 0)
                            advances.append({origin.x() + positions.at(g).x(), origin.x() + positions.at(g).x() + sizes.at(g).x()});
                    }
                }
                if (advances.isEmpty())
                    continue;
                qreal left = width;
                qreal right = 0;
                for (const auto &[start, end] : advances) {
                    left = std::min(left, start);
                    right = std::max(right, end);
                }
                const int y = origin.y() + int(line.y() + line.height() / 2);
                for (int x = std::max(0, int(left) - 12); x <= std::min(width - 1, int(right) + 12); ++x) {
                    // A pixel that an advance's edge cuts is shared with it.
                    const qreal centre = x + 0.5;
                    if (std::any_of(advances.cbegin(), advances.cend(),
                                    [&](const auto &advance) { return centre > advance.first - 1 && centre < advance.second + 1; }))
                        continue;
                    opened.clear();
                    QTest::mouseClick(&finished, Qt::LeftButton, {}, QPoint(x, y));
                    QVERIFY2(!opened.contains(links.at(k)),
                             qPrintable(QStringLiteral("finished: %1, %2 beside link %3 (%4) opens it")
                                            .arg(x).arg(y).arg(k).arg(links.at(k).toString())));
                }
            }
        }
        QVERIFY(pixels > 100);
    }

    void plainTextIsNotALink()
    {
        MarkdownText view(QStringLiteral("plain words then [docs](https://example.com)"));
        view.resize(600, view.heightForWidth(600));
        view.show();
        QTest::mouseClick(&view, Qt::LeftButton, {}, startOfBlock(view, 0));
        QVERIFY(opened.isEmpty());
    }

    void layoutIsCachedPerWidth()
    {
        QString content;
        for (int i = 0; i < 40; ++i)
            content += QStringLiteral("Paragraph %1 with **bold** words and `code` that wraps at narrow widths.\n\n").arg(i);
        MarkdownText view(content);
        const int wide = view.heightForWidth(700);
        const int passes = view.markdownLayout().layoutPasses();
        QCOMPARE(view.heightForWidth(700), wide);
        QImage image(700, wide, QImage::Format_ARGB32);
        view.resize(700, wide);
        view.render(&image);
        QCOMPARE(view.markdownLayout().layoutPasses(), passes);

        const int narrow = view.heightForWidth(250);
        QVERIFY(narrow > wide);
        QCOMPARE(view.markdownLayout().layoutPasses(), passes + 1);

        // New text (a streamed reply growing) is parsed and laid out again.
        view.setContent(content + QStringLiteral("One more line."));
        QVERIFY(view.heightForWidth(250) > narrow);
    }

    // A reply that grows piece by piece ends as the same blocks and height as the whole text set
    // at once, wherever the pieces are cut: inside a fence, a heading marker, a list, a span.
    void appendedPiecesEqualTheWholeText_data()
    {
        QTest::addColumn<int>("piece");
        for (int piece : {1, 2, 3, 7, 20})
            QTest::addRow("pieces of %d", piece) << piece;
    }

    void appendedPiecesEqualTheWholeText()
    {
        QFETCH(int, piece);
        const QString text = QStringLiteral(
            "  Intro with **bold** and `code`\nstill the intro\n\n# Heading\n## Second\n- item one\n* item two\n"
            "3. third\n---\n```python\n\nx = 1\n\ny = [a](b)\n```\nafter the fence [link](https://a.io)\n\n"
            "```\nunclosed code\n\nlast words  ");
        MarkdownLayout grown;
        grown.heightForWidth(320);
        for (qsizetype at = 0; at < text.size(); at += piece) {
            grown.append(QStringView(text).sliced(at, std::min<qsizetype>(piece, text.size() - at)));
            grown.heightForWidth(320);
        }
        MarkdownLayout whole(text);
        QCOMPARE(grown.content(), text);
        QCOMPARE(grown.blocks(), whole.blocks());
        QCOMPARE(grown.heightForWidth(320), whole.heightForWidth(320));
        QCOMPARE(grown.blockRects(), whole.blockRects());
    }

    // Appending to a long reply parses and lays out its last block only.
    void appendRedoesOnlyTheEnd()
    {
        QString content;
        for (int i = 0; i < 300; ++i)
            content += QStringLiteral("Paragraph %1 with **bold** words and `code`.\n\n").arg(i);
        MarkdownLayout layout(content);
        layout.heightForWidth(500);
        const qint64 parsed = layout.parsedBlockCount();
        const qint64 laidOut = layout.laidOutBlockCount();
        QCOMPARE(layout.append(u"The open"), 300);
        layout.append(u" paragraph grows");
        layout.heightForWidth(500);
        QCOMPARE(layout.blocks().size(), 301);
        QCOMPARE(layout.parsedBlockCount() - parsed, 2);
        QCOMPARE(layout.laidOutBlockCount() - laidOut, 1);
        // A finished paragraph is not parsed again.
        layout.append(u"\n\nNext");
        layout.heightForWidth(500);
        QCOMPARE(layout.blocks().size(), 302);
        layout.append(u" one");
        QCOMPARE(layout.parsedBlockCount() - parsed, 2 + 2 + 1);
    }

    // The long shapes a reply takes: streamed in deltas of 64 characters they end as the whole text
    // set at once does (same blocks, lines and text shown), and each delta lays out about what it
    // added, not the block it grows.
    void longBlocksGrowByTheirEnd_data()
    {
        QTest::addColumn<QString>("text");
        // How many characters the whole stream may lay out, per character of the text.
        QTest::addColumn<int>("shapedPerCharacter");
        QString paragraph;
        for (int i = 0; paragraph.size() < 30000; ++i)
            paragraph += QStringLiteral("Sentence %1 has **bold words**, `code`, a [link](https://example.com/%1) and "
                                        "plain text that wraps. ").arg(i);
        QTest::newRow("one long paragraph") << paragraph << 80;
        QTest::newRow("paragraph over lines") << QString(paragraph).replace(QStringLiteral(". "), QStringLiteral(".\n")) << 80;
        QString code = QStringLiteral("Here is the file:\n\n```cpp\n");
        for (int i = 0; code.size() < 30000; ++i)
            code += QStringLiteral("int value%1 = compute(%1, \"text\"); // note `%1`\n").arg(i);
        QTest::newRow("one open code block") << code << 80;
        QString generated = QStringLiteral("Writing the data file:\n\n```json\n[");
        for (int i = 0; generated.size() < 30000; ++i)
            generated += QStringLiteral("{\"id\":%1,\"name\":\"item_%1\",\"tags\":[\"a\",\"b\"]},").arg(i);
        QTest::newRow("one long code line") << generated << 80;
        QTest::newRow("long code line, closed") << generated + QStringLiteral("]\n```\n\nDone.") << 80;
        QTest::newRow("closed code block") << code + QStringLiteral("```\n\nDone.") << 80;
        QTest::newRow("span left open early") << QStringLiteral("Start `open code and ") + paragraph << 80;
        QTest::newRow("link label left open") << QStringLiteral("See [the docs ") + paragraph << 80;
        QTest::newRow("one long word") << QString(30000, u'x') << 80;
        QTest::newRow("list item line") << QStringLiteral("- ") + paragraph << 80;
        // Lines that may still turn into a numbered item or a rule while they grow.
        const QString digits = QStringLiteral("0123456789").repeated(3000);
        QTest::newRow("one line of digits") << digits << 80;
        QTest::newRow("digits after a line, then a marker") << QStringLiteral("An intro line\n") + digits + QStringLiteral(". item") << 80;
        QTest::newRow("one line of dashes") << QString(30000, u'-') << 80;
        QTest::newRow("words, then a long run of spaces") << QStringLiteral("Some words") + QString(30000, u' ') + QStringLiteral("end") << 80;
        // No space to cut after: pieces end after ideographs and kana, never inside a joined emoji,
        // and a delta lays out again only the last lines (a whole kilobyte at each delta was some
        // nine times the text in all).
        const QStringList words{QStringLiteral("\u6570\u636e\u5904\u7406"), QStringLiteral("\u5b8c\u6210\u4e86"),
                                QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"),
                                QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), QStringLiteral("**\u78ba\u8a8d**"),
                                QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("`\u4e2d\u6587`"), QStringLiteral("\u3002")};
        QString cjk;
        for (int i = 0; cjk.size() < 20000; ++i)
            cjk += words.at((i * 7 + i / 5) % words.size());
        QTest::newRow("Chinese and Japanese with joined emoji") << cjk << 6;
    }
    void longBlocksGrowByTheirEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, shapedPerCharacter);
        constexpr qreal width = 640;
        MarkdownLayout grown;
        grown.heightForWidth(width);
        const qint64 shapedBefore = grown.shapedCharacters();
        for (qsizetype at = 0; at < text.size(); at += 64) {
            grown.append(QStringView(text).sliced(at, std::min<qsizetype>(64, text.size() - at)));
            grown.heightForWidth(width);
        }
        const qint64 shaped = grown.shapedCharacters() - shapedBefore;
        MarkdownLayout whole(text);
        QCOMPARE(grown.blocks(), whole.blocks());
        QCOMPARE(grown.heightForWidth(width), whole.heightForWidth(width));
        QCOMPARE(grown.blockRects(), whole.blockRects());
        for (qsizetype i = 0; i < whole.blocks().size(); ++i)
            QCOMPARE(grown.shownText(i), whole.shownText(i));
        // Laying the block out again at every delta would shape about size * size / 128
        // characters (over seven million here).
        QVERIFY2(shaped < shapedPerCharacter * text.size(), qPrintable(QString::number(shaped)));

        // Painting either shows the same pixels: at the width it grew at, its first lines (laid
        // out long before, their glyphs let go) and its last ones (glyphs kept from their layout,
        // the last lines shown from a layout that also holds final ones); then at another width.
        const auto samePixels = [&](int paintWidth, qreal top) {
            QImage first(paintWidth, 600, QImage::Format_ARGB32);
            QImage second(paintWidth, 600, QImage::Format_ARGB32);
            first.fill(Qt::black);
            second.fill(Qt::black);
            for (auto [layout, image] : {std::pair{&grown, &first}, std::pair{&whole, &second}}) {
                QPainter painter(image);
                painter.setClipRect(QRect(0, 0, paintWidth, 600));
                layout->paint(painter, QPointF(0, -top));
            }
            return first == second;
        };
        QVERIFY(samePixels(int(width), 0));
        QVERIFY(samePixels(int(width), std::max<qreal>(0, whole.heightForWidth(width) - 600)));
        QCOMPARE(grown.heightForWidth(410), whole.heightForWidth(410));
        QVERIFY(samePixels(410, 1000));
    }

    // A streamed reply takes a hidden block out again when the block closes: the text is cut back
    // to where the block began and goes on from there. Cut back anywhere (in the last line, into
    // lines the parser took, through a blank line into a closed paragraph, into a closed code
    // block, to nothing), it shows what the prefix set at once shows, and what follows the cut
    // then grows as it would have from the start.
    void cutBackShowsThePrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("then");
        QString paragraph;
        for (int i = 0; paragraph.size() < 20000; ++i)
            paragraph += QStringLiteral("Step %1 ran `make` and **passed**, see [log %1](https://example.com/%1). ").arg(i);
        QTest::newRow("in the last line") << paragraph << 12345 << QStringLiteral(" and [the rest](https://a.io) follows.");
        QTest::newRow("to a span's opener") << paragraph << int(paragraph.indexOf(u'`', 15000) + 1)
                                            << QStringLiteral("code` closes");
        const QString lines = QString(paragraph).replace(QStringLiteral(". "), QStringLiteral(".\n"));
        QTest::newRow("into lines the parser took") << lines << 9000 << QStringLiteral("more\nand more");
        QTest::newRow("through a blank line") << QStringLiteral("First paragraph with [a link\n\nSecond paragraph\n\n# Head")
                                              << 27 << QStringLiteral("](https://a.io) after all.\n\nNext.");
        QTest::newRow("into a closed code block") << QStringLiteral("Intro\n\n```cpp\nint a;\nint b;\n```\n\nAfter the code.")
                                                  << 23 << QStringLiteral("1;\n```\nDone.");
        QTest::newRow("into a list item") << QStringLiteral("- item one\n- item two\n\nText") << 14 << QStringLiteral(" two **bold**");
        QTest::newRow("into a digits line turned item") << QStringLiteral("12345. item\nnext") << 3 << QStringLiteral("45678");
        // The letters cut away decided the direction: what is left reads as its own letters say.
        QTest::newRow("away from the letters that set the direction")
            << QStringLiteral("1 ").repeated(600) + QStringLiteral("<hidden>") + QStringLiteral("ctx ").repeated(300) << 1200
            << QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 ").repeated(40);
        QTest::newRow("to nothing") << paragraph.first(3000) + QStringLiteral("\n\n---\n") << 0 << QStringLiteral("Fresh start.");
    }
    void cutBackShowsThePrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, cut);
        QFETCH(QString, then);
        constexpr qreal width = 520;
        const auto sameAs = [&](MarkdownLayout &grown, const QString &expected) {
            MarkdownLayout whole(expected);
            QCOMPARE(grown.content(), expected);
            QCOMPARE(grown.blocks(), whole.blocks());
            QCOMPARE(grown.heightForWidth(width), whole.heightForWidth(width));
            QCOMPARE(grown.blockRects(), whole.blockRects());
            for (qsizetype i = 0; i < whole.blocks().size(); ++i)
                QCOMPARE(grown.shownText(i), whole.shownText(i));
            QImage first(int(width), 400, QImage::Format_ARGB32);
            QImage second(int(width), 400, QImage::Format_ARGB32);
            first.fill(Qt::black);
            second.fill(Qt::black);
            const qreal top = std::max<qreal>(0, whole.heightForWidth(width) - 400);
            for (auto [layout, image] : {std::pair{&grown, &first}, std::pair{&whole, &second}}) {
                QPainter painter(image);
                painter.setClipRect(image->rect());
                layout->paint(painter, QPointF(0, -top));
            }
            QCOMPARE(first, second);
        };
        for (const int piece : {7, 64}) {
            MarkdownLayout grown;
            grown.heightForWidth(width);
            const auto stream = [&](QStringView more) {
                for (qsizetype at = 0; at < more.size(); at += piece) {
                    grown.append(more.sliced(at, std::min<qsizetype>(piece, more.size() - at)));
                    grown.heightForWidth(width);
                }
            };
            stream(text);
            grown.truncate(cut);
            sameAs(grown, text.first(cut));
            stream(then);
            sameAs(grown, text.first(cut) + then);
        }
    }

    // The invisible break opportunities in a long run without spaces never split a character as
    // a reader sees it: not a surrogate pair, an emoji sequence or a letter and its marks.
    void breaksFallBetweenCharacters_data()
    {
        QTest::addColumn<QString>("run");
        QString emoji;
        for (int i = 0; i < 300; ++i)
            emoji += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // thumbs up, medium skin tone
        QTest::newRow("emoji with modifiers") << emoji;
        QString family;
        for (int i = 0; i < 120; ++i)
            family += QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        QTest::newRow("emoji joined sequences") << family;
        // Ideographs of the basic plane break between them as words do and get none.
        QString cjk;
        for (int i = 0; i < 300; ++i)
            cjk += i % 3 ? QString::fromUtf8("\xF0\xA0\x80\x80") : QString::fromUtf8("\xF0\xA0\x80\x81");
        QTest::newRow("supplementary ideographs") << cjk;
        QString marks;
        for (int i = 0; i < 200; ++i)
            marks += QString::fromUtf8("e\xCC\x81\xCC\xA3");
        QTest::newRow("letters with combining marks") << marks;
    }
    void breaksFallBetweenCharacters()
    {
        QFETCH(QString, run);
        for (const QString &text : {run, QStringLiteral("Before ") + run + QStringLiteral(" after")}) {
            MarkdownLayout layout(text);
            layout.heightForWidth(300);
            const QString shown = layout.shownText(0);
            QString bare;
            QList<qsizetype> breaks;
            for (const QChar c : shown) {
                if (c == QChar(0x200B))
                    breaks.append(bare.size());
                else
                    bare.append(c);
            }
            QCOMPARE(bare, text);
            QVERIFY(!breaks.isEmpty());
            const std::vector<bool> boundaries = test::characterBoundaries(bare);
            for (const qsizetype at : std::as_const(breaks))
                QVERIFY2(boundaries.at(size_t(at)), qPrintable(QString::number(at)));
        }
    }

    // A long paragraph is parsed in pieces and laid out in windows, in the chat view and in the
    // document view; both still show every span with its style where it is, and break the lines
    // where one layout of the whole text does.
    void longParagraphShowsItsSpansWhereTheyAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QString paragraph;
        for (int i = 0; paragraph.size() < 40000; ++i)
            paragraph += QStringLiteral("Step %1 ran `make -j%1` and **passed**, see [log %1](https://example.com/%1); "
                                        "a * star, [a] bracket and 2*3 stay as written. ").arg(i);
        QString prose;
        for (int i = 0; prose.size() < 40000; ++i)
            prose += QStringLiteral("Plain words of a long answer wrap at the column's width, line %1 of many. ").arg(i);
        // Right-to-left prose with English terms, code, numbers and links: windows and pieces that
        // begin with an English word still read right to left, as the paragraph does.
        QString hebrew;
        for (int i = 0; hebrew.size() < 40000; ++i)
            hebrew += QStringLiteral("Docker %1 \u05de\u05e8\u05d9\u05e5 \u05d0\u05ea `nginx -t` \u05d5\u05de\u05d7\u05d6\u05d9\u05e8 "
                                     "\u05e9\u05d2\u05d9\u05d0\u05d4 502 \u05db\u05d0\u05e9\u05e8 **proxy_pass** \u05de\u05e6\u05d1\u05d9\u05e2 "
                                     "\u05e2\u05dc [\u05d4\u05db\u05ea\u05d5\u05d1\u05ea %1](https://example.com/%1). ")
                          .arg(i);
        hebrew.prepend(QStringLiteral("\u05e9\u05dc\u05d5\u05dd: "));
        QString arabic;
        for (int i = 0; arabic.size() < 40000; ++i)
            arabic += QStringLiteral("Kubernetes \u064a\u0634\u063a\u0651\u0644 \u0627\u0644\u062e\u0627\u062f\u0645 %1 "
                                     "\u0645\u0639 `kubectl apply` \u0648 **Helm** \u062b\u0645 \u0631\u0627\u062c\u0639 "
                                     "[\u0627\u0644\u062f\u0644\u064a\u0644](https://example.com/%1). ")
                          .arg(i);
        arabic.prepend(QStringLiteral("\u0645\u0631\u062d\u0628\u0627: "));
        // Left to right at first, with long right-to-left stretches further on.
        QString mixed;
        for (int i = 0; mixed.size() < 40000; ++i) {
            mixed += i % 9 < 4 ? QStringLiteral("English words of step %1 with `code` and a [link](https://example.com/%1). ").arg(i)
                               : QStringLiteral("\u05e4\u05e1\u05e7\u05d4 %1 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea API "
                                                "\u05e2\u05dd **JSON** \u05d5\u05e2\u05d5\u05d3. ").arg(i);
        }
        for (const int width : {500, 173}) {
            // Seeds 10, 12, 17, 25, 30, 39 and 46 hold tabs on lines that start after an emoji (in
            // seed 10 the chat and the document view started their pieces on different such lines);
            // in seed 82 a window without a tab follows windows with one.
            for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 10u, 12u, 17u, 25u, 30u, 39u, 46u, 82u})
                QTest::addRow("random text, seed %u, %d px", seed, width) << randomReply(seed, 9000) << width;
            // Accents written as marks, and a sign asked for as an emoji by a variation selector
            // (after which Qt sees no place to break until well past a space): a streamed piece
            // starting with "☺️ Docker502valueمرحباvaluethe" breaks that word where the whole does.
            QString marked = randomReply(23, 9000);
            marked.replace(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"))
                .replace(QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\u263a\ufe0f"));
            QTest::addRow("random text with marks, seed 23, %d px", width) << marked << width;
            for (const quint32 seed : {1u, 8u, 37u})
                QTest::addRow("random text with ligatures, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.clusters = true}) << width;
            // A line whose end went back and forth as a run began at one or the other of its two
            // possible ends (Qt measures a line that ends at a run's end with a glyph of the next
            // run): a streamed piece or a window that began after it drew the next line without
            // the run the whole paragraph begins inside it. Seed 47 with ligatures at 173 px on the
            // tests' fonts; seeds 16 and 19 at 173 px and seed 29 with ligatures at 500 px on a
            // fuller set of fonts.
            for (const quint32 seed : {16u, 19u})
                QTest::addRow("line end back and forth, seed %u, %d px", seed, width) << randomReply(seed, 9000) << width;
            for (const quint32 seed : {29u, 47u})
                QTest::addRow("line end back and forth with ligatures, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.clusters = true}) << width;
            // Real bracket pairs of every length, some never closed: a window or piece that began
            // between "(" and ")" read both as unpaired, drawn mirrored on the other side of their
            // words. In mixed paragraphs and in paragraphs that read from right to left.
            for (const quint32 seed : {5u, 6u})
                QTest::addRow("random text with bracket pairs, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.pairs = true}) << width;
            // Seed 31 begins with "- ": a list item, its text beside the bullet.
            QTest::addRow("random text with bracket pairs, seed 31, %d px", width)
                << randomReply(31, 9000, {.pairs = true}) << width;
            // Seed 18 streamed at 173 px drew a line a pixel shorter than the whole text does: a
            // taller font on the line before it, in the same run of text, makes the line taller
            // there, and a piece began at the line.
            QTest::addRow("random text with bracket pairs, seed 18, %d px", width)
                << randomReply(18, 9000, {.pairs = true}) << width;
            // In seed 96 at 173 px the last link begins with a space that ends a line: its letters
            // are drawn from the next line on.
            QTest::addRow("random text with bracket pairs, seed 96, %d px", width)
                << randomReply(96, 9000, {.pairs = true}) << width;
            for (const quint32 seed : {2u, 7u})
                QTest::addRow("right to left with bracket pairs, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.pairs = true, .rightToLeft = true}) << width;
            // Seed 64 streamed kept a line ending in "value-" before the next line, "value ...",
            // had its tab: the line with the tab begins a run of its own, and "-" is no longer
            // kerned against the "v" after it.
            QTest::addRow("right to left, seed 64, %d px", width) << randomReply(64, 9000, {.rightToLeft = true}) << width;
            // Joined emoji right after CJK text: a window that began at one drew it otherwise.
            for (const quint32 seed : {1u, 4u})
                QTest::addRow("joined emoji after CJK, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.joinedEmoji = true}) << width;
            // Accented capitals among them; in seed 3 a window began inside "3.14" (".14" read as
            // a sign and a number), in seed 74 at a control character after a tab.
            for (const quint32 seed : {3u, 74u})
                QTest::addRow("right to left with capitals and bracket pairs, seed %u, %d px", seed, width)
                    << randomReply(seed, 9000, {.pairs = true, .rightToLeft = true, .capitals = true}) << width;
            QTest::addRow("right to left with English terms, %d px", width) << hebrew << width;
            QTest::addRow("right to left before another block, %d px", width) << hebrew + QStringLiteral("\n\nAfter.") << width;
            QTest::addRow("Arabic with English terms, %d px", width) << arabic << width;
            QTest::addRow("mixed directions, %d px", width) << mixed << width;
            QTest::addRow("last paragraph, %d px", width) << paragraph << width;
            QTest::addRow("paragraph before another block, %d px", width) << paragraph + QStringLiteral("\n\nAfter.") << width;
            QTest::addRow("spans back to back, %d px", width) << QStringLiteral("`ab` **cd** ").repeated(3000) << width;
            QTest::addRow("plain prose, %d px", width) << prose << width;
            QTest::addRow("long words, %d px", width) << (QString(5000, u'w') + u' ').repeated(8) << width;
        }
    }
    void longParagraphShowsItsSpansWhereTheyAre()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        MarkdownLayout chat(text);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        const int height = document.heightForWidth(width);
        document.resize(width, height);
        QCOMPARE(qCeil(chat.heightForWidth(width)), height);
        QCOMPARE(chat.shownText(0), document.styledText(0).text);
        QCOMPARE(chat.blockRects(), document.blockRects());

        QImage inChat(width, height, QImage::Format_ARGB32);
        QImage inDocument(width, height, QImage::Format_ARGB32);
        inChat.fill(Qt::black);
        inDocument.fill(Qt::black);
        {
            QPainter painter(&inChat);
            chat.paint(painter, QPointF(0, 0));
        }
        document.render(&inDocument, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY2(firstDifference(inChat, inDocument).isEmpty(), qPrintable(firstDifference(inChat, inDocument)));
        const AttributedText styled = document.styledText(0);
        // A random text that begins with "- " is a list item.
        const MarkdownBlockType type = chat.blocks().constFirst().type;
        QVERIFY(type == MarkdownBlockType::paragraph || type == MarkdownBlockType::listItem);
        const QRect paragraph = chat.blockRects().constFirst().toAlignedRect();
        const WholeBlock block = blockLaidOutWhole(type, styled, width, paragraph.height());
        const QTextLayout &whole = *block.layout;
        const QImage &expected = block.image;
        QVERIFY2(firstDifference(inChat.copy(paragraph), expected).isEmpty(),
                 qPrintable(firstDifference(inChat.copy(paragraph), expected)));

        // The reply as it streamed in shows the same, piece by piece.
        MarkdownLayout streamed;
        streamInto(streamed, text, width);
        QCOMPARE(streamed.blockRects(), chat.blockRects());
        const QImage inStream = painted(streamed, inChat.size()).copy(paragraph);
        QVERIFY2(firstDifference(inStream, expected).isEmpty(), qPrintable(firstDifference(inStream, expected)));

        // Every line answers, across its width, with the character the whole layout finds there.
        for (int i = 0; i < whole.lineCount(); ++i) {
            const QTextLine line = whole.lineAt(i);
            for (int k = 0; k < 16; ++k) {
                const QPointF at(width * (k + 0.5) / 16, line.y() + line.height() / 2);
                const std::optional<qsizetype> expected = characterInWhole(whole, at - block.textOrigin);
                const auto place = [](const auto &found) {
                    return found ? std::optional<qsizetype>(found->position) : std::nullopt;
                };
                const QByteArray where = QByteArray::number(at.x()) + ", " + QByteArray::number(at.y());
                QVERIFY2(place(chat.characterAt(at)) == expected, where);
                QVERIFY2(place(streamed.characterAt(at)) == expected, where);
                const auto inDocumentAt = document.characterAt(at);
                QVERIFY2((inDocumentAt ? std::optional<qsizetype>(inDocumentAt->second) : std::nullopt) == expected, where);
            }
        }

        // The first and the last link answer where the whole layout puts them.
        QList<InlineRun> links;
        for (const InlineRun &run : styled.runs) {
            if (run.link)
                links.append(run);
        }
        if (links.isEmpty())
            return;
        for (const InlineRun &link : {links.constFirst(), links.constLast()}) {
            // A place on the first line that draws a letter of the link, where the whole layout
            // finds it (a link in right-to-left text starts at the right). A link may begin with a
            // space or a zero-width character that ends the line before: nothing of it is drawn
            // there.
            qsizetype drawn = link.start;
            while (drawn + 1 < link.start + link.length
                   && (styled.text.at(drawn).isSpace() || styled.text.at(drawn).category() == QChar::Other_Format))
                ++drawn;
            const QTextLine line = whole.lineForTextPosition(int(drawn));
            QPointF at(0, line.y() + line.height() / 2);
            while (at.x() < width && linkInWhole(whole, styled, at - block.textOrigin) != link.link)
                at.rx() += 1;
            QCOMPARE(linkInWhole(whole, styled, at - block.textOrigin), link.link);
            QCOMPARE(chat.linkAt(at), link.link);
            QCOMPARE(document.linkAt(at), link.link);
            QCOMPARE(streamed.linkAt(at), link.link);
        }
    }

    // A tab on a line that begins after an emoji or a ligature earlier in the paragraph stops at
    // its tab stop, as it does without them: in the chat, streamed and in the document view.
    void tabsStopOnTheirStopsOnWrappedLines_data()
    {
        QTest::addColumn<QString>("text");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // Enough words that the tab's line starts two or three lines further on, the tab well
        // before the line's end.
        const QString words = QStringLiteral("thexnaivewrapping").repeated(7);
        QTest::newRow("emoji in the first line") << QStringLiteral("value") + emoji + words + QStringLiteral(" x\tDocker");
        QTest::newRow("two emoji") << emoji + QStringLiteral("value") + emoji + words + QStringLiteral(" x\tDocker");
        QTest::newRow("accent written as a mark") << QStringLiteral("cafe\u0301") + words + QStringLiteral(" x\tDocker");
        QTest::newRow("emoji asked for by a variation selector")
            << QStringLiteral("value\u263a\ufe0f") + words + QStringLiteral(" x\tDocker");
        QTest::newRow("emoji in bold") << QStringLiteral("**value") + emoji + words.first(6 * 17) +
                QStringLiteral("** x\tDocker");
        QTest::newRow("ligature") << QStringLiteral("office") + words + QStringLiteral(" x\tDocker");
        QTest::newRow("ligatures, two tabs") << QStringLiteral("office fluffy ") + words +
                QStringLiteral(" x\tDocker ") + words + QStringLiteral(" x\tDocker");
    }
    void tabsStopOnTheirStopsOnWrappedLines()
    {
        QFETCH(QString, text);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        const AttributedText styled = document.styledText(0);
        // Tab stops every 80 pixels from the line's start. The width is the first from 300 pixels
        // on at which every tab's line is a wrapped one and its stop lies well inside it, whatever
        // the fonts at hand make of the words (where a stop lies past the line's end, Qt ends
        // the tab at that end).
        const auto stopOf = [](const QTextLine &line, int tab) { return (std::floor(line.cursorToX(tab) / 80) + 1) * 80; };
        int width = 300;
        std::unique_ptr<UncutTextLayout> laidOut;
        for (;; ++width) {
            QVERIFY(width < 400);
            laidOut = paragraphLaidOutWhole(styled, width);
            bool inside = true;
            for (int tab = int(styled.text.indexOf(u'\t')); tab >= 0; tab = int(styled.text.indexOf(u'\t', tab + 1))) {
                const QTextLine line = laidOut->layout().lineForTextPosition(tab);
                inside = inside && line.lineNumber() > 0 && stopOf(line, tab) <= width - 10;
            }
            if (inside)
                break;
        }
        const QTextLayout &whole = *laidOut;
        MarkdownLayout chat(text);
        chat.heightForWidth(width);
        MarkdownLayout streamed;
        streamInto(streamed, text, width, 5);
        document.resize(width, document.heightForWidth(width));
        for (int tab = int(styled.text.indexOf(u'\t')); tab >= 0; tab = int(styled.text.indexOf(u'\t', tab + 1))) {
            const QTextLine line = whole.lineForTextPosition(tab);
            const qreal stop = stopOf(line, tab);
            QCOMPARE(line.cursorToX(tab + 1), stop);
            const qreal y = line.y() + line.height() / 2;
            for (const QPointF at : {QPointF(stop - 2, y), QPointF(stop + 2, y)}) {
                const qsizetype expected = at.x() < stop ? tab : tab + 1;
                const QByteArray where = QByteArray::number(at.x()) + ", " + QByteArray::number(at.y());
                QVERIFY2(chat.characterAt(at) && chat.characterAt(at)->position == expected, where + " in the chat");
                QVERIFY2(streamed.characterAt(at) && streamed.characterAt(at)->position == expected, where + " streamed");
                QVERIFY2(document.characterAt(at) && document.characterAt(at)->second == expected,
                         where + " in the document");
            }
        }
    }

    // A paragraph, heading or quote that reads from right to left starts at the right edge, in
    // the chat, streamed, and in the document view; left-to-right text and code start at the left.
    // A line stands as tall as what it draws: a sign the text's font lacks, drawn by a taller
    // font, lines further on in the same run of text, moves no line above it: in the chat,
    // finished and streamed (where a code span stands open until the text ends or closes it), and
    // in the document view.
    void linesStandAsTallAsWhatTheyDraw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QString words;
        for (int i = 0; i < 24; ++i)
            words += QStringLiteral("value the wrapping ");
        // A full-width "!", drawn by the CJK font, which stands taller than the text's font.
        const QString tall = QStringLiteral("\uff01");
        for (const int width : {500, 173}) {
            QTest::addRow("plain words, %d px", width) << words + tall + QStringLiteral(" done") << width;
            QTest::addRow("bold, %d px", width) << QStringLiteral("**") + words + tall + QStringLiteral("** done") << width;
            QTest::addRow("code span left open, %d px", width)
                << QStringLiteral("Run `") + words + tall + QStringLiteral(" done") << width;
            QTest::addRow("code span closed after it, %d px", width)
                << QStringLiteral("Run `") + words + tall + QStringLiteral(" done` now") << width;
            QTest::addRow("link, %d px", width)
                << QStringLiteral("[") + words + tall + QStringLiteral("](https://example.com) done") << width;
        }
    }
    void linesStandAsTallAsWhatTheyDraw()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        // The same text with a "!" that the text's font draws: the lines above the sign's line
        // must look alike in both.
        const QString reference = QString(text).replace(QStringLiteral("\uff01"), QStringLiteral("!"));
        EnhancedMarkdownText referenceDocument(reference, std::nullopt, std::nullopt);
        const AttributedText shown = referenceDocument.styledText(0);
        const std::unique_ptr<UncutTextLayout> whole = paragraphLaidOutWhole(shown, width);
        const int above = qFloor(whole->layout().lineForTextPosition(int(shown.text.indexOf(u'!'))).y());
        QVERIFY(above > 40);
        const QSize size(width, above);

        MarkdownLayout finishedReference(reference);
        finishedReference.heightForWidth(width);
        const QImage expected = painted(finishedReference, size);
        MarkdownLayout finished(text);
        finished.heightForWidth(width);
        MarkdownLayout streamed;
        streamInto(streamed, text, width, 7);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        document.resize(width, document.heightForWidth(width));
        referenceDocument.resize(width, referenceDocument.heightForWidth(width));
        const QList<std::pair<const char *, QString>> differences{
            {"finished", firstDifference(painted(finished, size), expected)},
            {"streamed", firstDifference(painted(streamed, size), expected)},
            {"document", firstDifference(painted(document, size), painted(referenceDocument, size))},
            {"document and chat", firstDifference(painted(referenceDocument, size), expected)},
        };
        for (const auto &[view, difference] : differences)
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(view), difference)));
        // And the whole text streamed ends as it shows finished.
        const QSize all(width, qCeil(finished.heightForWidth(width)));
        QCOMPARE(streamed.blockRects(), finished.blockRects());
        const QString streamedDifference = firstDifference(painted(streamed, all), painted(finished, all));
        QVERIFY2(streamedDifference.isEmpty(), qPrintable(streamedDifference));
    }

    // A control character is drawn as the replacement sign, in the text's own font, wherever it
    // stands: which font drew it depended on the fonts earlier texts had made Qt load.
    void controlCharactersShowAsTheReplacementSign_data()
    {
        QTest::addColumn<QString>("text");
        QString words;
        for (int i = 0; i < 12; ++i)
            words += QStringLiteral("value the wrapping ");
        const QString controls = QStringLiteral("\u0001 a\u0007b \u001b[0m \u007f \u0085 ");
        QTest::newRow("paragraph") << words + controls + words;
        QTest::newRow("bold and code") << QStringLiteral("**") + words + controls + QStringLiteral("** `") + controls + QStringLiteral("` ") + words;
        QTest::newRow("code block") << QStringLiteral("```\n") + controls + QStringLiteral("\n\tx") + controls + QStringLiteral("\n```");
    }
    void controlCharactersShowAsTheReplacementSign()
    {
        QFETCH(QString, text);
        constexpr int width = 300;
        QString signs = text;
        for (QChar &c : signs) {
            if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n')
                c = QChar::ReplacementCharacter;
        }
        MarkdownLayout expectedLayout(signs);
        const QSize size(width, qCeil(expectedLayout.heightForWidth(width)));
        const QImage expected = painted(expectedLayout, size);
        MarkdownLayout finished(text);
        QCOMPARE(qCeil(finished.heightForWidth(width)), size.height());
        MarkdownLayout streamed;
        streamInto(streamed, text, width, 3);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        document.resize(size);
        QCOMPARE(document.heightForWidth(width), size.height());
        for (const QImage &shown : {painted(finished, size), painted(streamed, size), painted(document, size)})
            QVERIFY2(firstDifference(shown, expected).isEmpty(), qPrintable(firstDifference(shown, expected)));
    }

    void rightToLeftTextStartsAtTheRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromTheRight");
        const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
        const QString arabic = QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
        QTest::newRow("hebrew paragraph") << hebrew << true;
        QTest::newRow("arabic paragraph") << arabic << true;
        QTest::newRow("hebrew with an english term") << hebrew + QStringLiteral(" config.json") << true;
        QTest::newRow("hebrew heading") << QStringLiteral("## ") + hebrew << true;
        QTest::newRow("hebrew quote") << QStringLiteral("> ") + hebrew << true;
        QTest::newRow("english paragraph") << QStringLiteral("Hello world") << false;
        QTest::newRow("english with a hebrew word") << QStringLiteral("Hello ") + hebrew << false;
        QTest::newRow("code of hebrew") << QStringLiteral("```\n") + hebrew + QStringLiteral("\n```") << false;
    }

    void rightToLeftTextStartsAtTheRight()
    {
        QFETCH(QString, text);
        QFETCH(bool, fromTheRight);
        const int width = 600;
        // Where the ink of the first block lies, left and right, in an image of the text.
        const auto inkSpan = [](const QImage &image, const QRectF &block) {
            int left = image.width();
            int right = -1;
            const QRect area = block.toAlignedRect().intersected(image.rect());
            const QRgb ground = image.pixel(area.right(), area.bottom());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(image.pixel(x, y)) > qGray(ground) + 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair{left, right};
        };
        const auto check = [&](const QImage &image, const QRectF &block, const char *where) {
            const auto [left, right] = inkSpan(image, block);
            QVERIFY2(right > left, where);
            if (fromTheRight)
                QVERIFY2(right > width - 40 && left > width / 2, where);
            else
                QVERIFY2(left < 40 && right < width / 2, where);
        };

        MarkdownLayout chat(text);
        const int height = qCeil(chat.heightForWidth(width));
        check(painted(chat, QSize(width, height)), chat.blockRects().constFirst(), "chat");
        MarkdownLayout streamed;
        streamInto(streamed, text, width, 3);
        check(painted(streamed, QSize(width, height)), streamed.blockRects().constFirst(), "streamed");
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        document.resize(width, document.heightForWidth(width));
        check(painted(document, document.size()), document.blockRects().constFirst(), "document");
    }

    // A long reply laid out where it shows, a screen at a time from its end up as a person reads
    // it from the list's end (a long paragraph's sections reached on their own first, then laid
    // out again from the section above them), draws what one layout of the whole reply draws; a
    // link in it still opens, through the one opener.
    void longReplyLaidOutWhereItShowsDrawsAsItsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QString sections;
        for (int i = 0; sections.size() < 40000; ++i) {
            sections += QStringLiteral("## Part %1\n\nThe **service** moved; see `deploy` and [notes](https://example.com/%1). ")
                            .arg(i)
                + test::prose(300, "end.") + QStringLiteral("\n\n- one\n- two \u05e9\u05dc\u05d5\u05dd (a)\n3. three\n\n```\n\tx = %1;\n```\n\n---\n\n").arg(i);
        }
        QString code = QStringLiteral("Intro.\n\n```json\n");
        for (int line = 0; code.size() < 30000; ++line)
            code += line % 50 == 7 ? QStringLiteral("\tvalue_%1 = \"caf\u00e9\";").arg(line).repeated(150) + u'\n'
                                   : QStringLiteral("\t\"key_%1\": %1,\n").arg(line);
        code += QStringLiteral("```\n\nDone.");
        for (const int width : {600, 900}) {
            QTest::addRow("sections, %d px", width) << sections << width;
            QTest::addRow("one paragraph of sections, mixed scripts, %d px", width)
                << randomReply(6, 100000, {.pairs = true}) << width;
            QTest::addRow("long code, %d px", width) << code << width;
        }
    }
    void longReplyLaidOutWhereItShowsDrawsAsItsWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QVERIFY(text.size() > MarkdownText::longText);
        MarkdownText view(text);
        QTRY_VERIFY(view.document());
        QCOMPARE(view.content(), text);
        view.resize(width, view.heightForWidth(width));
        constexpr int screen = 700;
        for (int step = 0;; ++step) {
            const qreal bottom = view.heightForWidth(width) - qreal(step) * screen;
            if (bottom < 0)
                break;
            view.layOutArea(bottom - screen, bottom);
        }
        view.layOutArea(0, std::numeric_limits<qreal>::infinity());
        MarkdownLayout whole(text);
        const int height = qCeil(whole.heightForWidth(width));
        QCOMPARE(view.heightForWidth(width), height);
        view.resize(width, height);
        QImage shown(width, height, QImage::Format_ARGB32);
        shown.fill(Qt::black);
        view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString difference = firstDifference(shown, painted(whole, QSize(width, height)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // A link in it: clicked where its first letter is drawn.
        const QList<QRectF> blocks = whole.blockRects();
        for (qsizetype block = 0; block < blocks.size(); ++block) {
            const QString shownText = whole.shownText(block);
            const qsizetype at = shownText.indexOf(QStringLiteral("notes"));
            if (at < 0 || block > 20)
                continue;
            EnhancedMarkdownText *document = view.document();
            for (const EnhancedMarkdownText::ShownLine &line : document->shownLines(int(block), 0, height)) {
                if (at < line.start || at >= line.start + line.length)
                    continue;
                view.show();
                QVERIFY(QTest::qWaitForWindowExposed(&view));
                for (qreal x = line.rect.left(); x < line.rect.right() && opened.isEmpty(); x += 2)
                    QTest::mouseClick(document, Qt::LeftButton, {}, QPointF(x, line.rect.center().y()).toPoint());
                QVERIFY(!opened.isEmpty());
                QCOMPARE(opened.constFirst().host(), QStringLiteral("example.com"));
                return;
            }
        }
    }

    // A reply streamed into the chat view is painted again, after each delta, only where it
    // changed, over what the window showed; what shows then is what one paint of the whole reply
    // shows, also where marks stacked below a letter reach down past its line into the lines or
    // the block the next delta changes, and where they rise into the line above.
    void streamedReplyShowsAsOnePaintOfIt_data()
    {
        QTest::addColumn<QStringList>("deltas");
        struct Script {
            const char *name;
            QString letter;
            // Marks drawn below the letter, stacked in this order.
            QString below;
            // A line of words of the script.
            QString words;
        };
        const QList<Script> scripts{
            {"Latin", QStringLiteral("a"), QStringLiteral("\u0325\u0329\u032d\u0330"),
             QStringLiteral("words of a reply that go on")},
            {"Cyrillic", QStringLiteral("\u0434"), QStringLiteral("\u0323\u0331\u0326\u032c"),
             QStringLiteral("\u0441\u043b\u043e\u0432\u0430 \u043e\u0442\u0432\u0435\u0442\u0430 \u0438 \u0434\u0430\u043b\u0435\u0435")},
            {"Arabic", QStringLiteral("\u0628"), QStringLiteral("\u0650\u0655\u065c\u0656"),
             QStringLiteral("\u0643\u0644\u0645\u0627\u062a \u0627\u0644\u0631\u062f \u0648\u0645\u0627 \u0628\u0639\u062f\u0647\u0627")},
            {"Hebrew", QStringLiteral("\u05d1"), QStringLiteral("\u05b8\u05b0\u05bb\u05b4"),
             QStringLiteral("\u05de\u05d9\u05dc\u05d9\u05dd \u05e9\u05dc \u05ea\u05e9\u05d5\u05d1\u05d4 \u05d5\u05e2\u05d5\u05d3")},
        };
        for (const Script &script : scripts) {
            for (int depth = 1; depth <= 4; ++depth) {
                const QString marked = (script.letter + script.below.first(depth)).repeated(3);
                const QString line = script.words.section(u' ', 0, 1) + u' ' + marked + u' ' + script.words.section(u' ', 2);
                // Marks above the first letters of the next line too: they rise into the line
                // with the marks below.
                const QString above = QStringLiteral("\u00c9\u0302\u0303");
                QTest::addRow("%s, %d deep, next delta on the same line", script.name, depth)
                    << QStringList{line, u' ' + script.words, u' ' + script.words.section(u' ', 0, 0)};
                QTest::addRow("%s, %d deep, next delta on the next line", script.name, depth)
                    << QStringList{line, QStringLiteral("\n"), script.words, u' ' + script.words, u' ' + script.words};
                QTest::addRow("%s, %d deep, next line begins with marks above", script.name, depth)
                    << QStringList{line, QStringLiteral("\n"), above, u' ' + script.words, u' ' + script.words};
                QTest::addRow("%s, %d deep, next delta a new paragraph", script.name, depth)
                    << QStringList{line, QStringLiteral("\n\n"), script.words, u' ' + script.words};
                QTest::addRow("%s, %d deep, next delta a list item", script.name, depth)
                    << QStringList{line, QStringLiteral("\n- "), script.words, u' ' + script.words};
            }
        }
    }
    void streamedReplyShowsAsOnePaintOfIt()
    {
        QFETCH(QStringList, deltas);
        // A row of the chat: the reply on the window's background, laid out by its height.
        struct Row : QWidget {
            MarkdownText *view = new MarkdownText(QString(), this);
            int paints = 0;
            Row()
            {
                setAutoFillBackground(true);
                QPalette colours = palette();
                colours.setColor(QPalette::Window, Qt::black);
                setPalette(colours);
                auto *column = new QVBoxLayout(this);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(view);
                column->addStretch();
                view->installEventFilter(this);
                setFixedSize(360, 420);
            }
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (watched == view && event->type() == QEvent::Paint)
                    ++paints;
                return QWidget::eventFilter(watched, event);
            }
        };
        Row streamed;
        streamed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&streamed));
        QString sent;
        for (const QString &delta : deltas) {
            const int paints = streamed.paints;
            streamed.view->appendContent(delta);
            sent += delta;
            // The delta's repaint, and the one of what the row's new height shows.
            QTRY_VERIFY(streamed.paints > paints && streamed.view->height() == streamed.view->heightForWidth(streamed.view->width()));
            QCoreApplication::sendPostedEvents();
            const QImage shown = streamed.screen()->grabWindow(streamed.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            Row whole;
            whole.view->setContent(sent);
            whole.layout()->activate();
            const QImage expected = whole.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString difference = firstDifference(shown, expected);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("after %1 characters: %2").arg(sent.size()).arg(difference)));
        }
    }

    // A streamed reply is painted again, after each delta, only from the top its layout reports
    // as changed (the row repaints no more than that): every pixel above it must look as it did.
    void streamedTextChangesNothingAboveItsChangedTop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // Where the text's end comes in one delta (-1: all of it in deltas of random length).
        QTest::addColumn<qsizetype>("lastDelta");
        for (const int width : {500, 173}) {
            for (quint32 seed = 1; seed <= 6; ++seed)
                QTest::addRow("random text, seed %u, %d px", seed, width)
                    << randomReply(100 + seed, 6000) << width << qsizetype(-1);
        }
        QTest::addRow("random text, seed 23, 173 px") << randomReply(123, 6000) << 173 << qsizetype(-1);
        // A line that holds a tab begins a run of its own: the right-aligned line above it may
        // move by a fraction of a pixel when the tab comes.
        for (const quint32 seed : {4u, 14u, 15u})
            QTest::addRow("random text with ligatures, seed %u, 500 px", seed)
                << randomReply(100 + seed, 6000, {.clusters = true}) << 500 << qsizetype(-1);
        QTest::addRow("random text, seed 266, 173 px") << randomReply(366, 6000) << 173 << qsizetype(-1);
        // A pair of brackets reads in the direction of what it holds: the opening one, lines
        // before, reads otherwise once the closing one comes.
        QString words;
        for (int i = 0; i < 40; ++i)
            words += QStringLiteral("value ");
        const QString arabic = QStringLiteral("\u0627\u0644\u062e\u0627\u062f\u0645");
        QString bracketed = randomReply(101, 6000);
        QRandomGenerator random(7);
        for (qsizetype at = bracketed.size() - 1; at >= 0; --at) {
            if (bracketed.at(at) == u' ' && random.bounded(4) == 0)
                bracketed.insert(at + 1, QStringLiteral("()[]{}\u300c\u300d").at(random.bounded(8)));
        }
        bracketed.prepend(QStringLiteral("\u05e9\u05dc\u05d5\u05dd "));
        for (const int width : {500, 173}) {
            QTest::addRow("bracket closed lines after it opens, %d px", width)
                << QStringLiteral("value ") + arabic + QStringLiteral(" [502 ") + words + QStringLiteral("] ") + arabic
                    + u' ' + words << width << qsizetype(-1);
            QTest::addRow("random text with brackets, right to left, %d px", width) << bracketed << width << qsizetype(-1);
            // A bold span that closes over accented capitals: their accents rise above the line,
            // and the bold ones stand elsewhere than the plain ones did.
            QTest::addRow("bold closing over accented capitals, %d px", width)
                << QStringLiteral("Docker **\u1ea4\u1ec4\u1ede \u00c9T\u00c9** value ").repeated(80) << width << qsizetype(-1);
            QTest::addRow("random right to left text with capitals and bracket pairs, %d px", width)
                << randomReply(101, 6000, {.pairs = true, .rightToLeft = true, .capitals = true}) << width << qsizetype(-1);
        }
        // The first strong letter of a paragraph comes with an accented capital in bold on its
        // first line: the paragraph reads from right to left from then on and is laid out anew,
        // and the accent rises above its first line.
        const QString accent = QStringLiteral("\u05e7\u05d5\u05d1\u05e5 * \n**\u00c9** \u05e9\u05dc\u05d5\u05dd (see config)");
        for (const QString &opening : {QStringLiteral("502 "), QStringLiteral("**"), QStringLiteral("3.14 (")}) {
            const QString before = randomReply(104, 1500) + QStringLiteral("\n\n") + opening;
            for (const int width : {500, 173})
                QTest::addRow("accent on the first line of a paragraph after \"%s\", %d px", qPrintable(opening), width)
                    << before + accent << width << before.size();
        }
    }
    void streamedTextChangesNothingAboveItsChangedTop()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(qsizetype, lastDelta);
        // The rows above the end that a delta may change: painting all of a long text at every
        // delta would take long. What is painted again begins within them.
        constexpr int band = 1200;
        MarkdownLayout layout;
        layout.heightForWidth(width);
        QImage before(width, 0, QImage::Format_ARGB32);
        QRandomGenerator random(quint32(text.size()));
        // Whether a closing bracket at or after `edge` of the text as shown (a link's brackets
        // gone) pairs with one opened before it: the opening one then reads otherwise, any
        // distance up.
        const auto pairsAcross = [](const QString &shown, qsizetype edge) {
            std::vector<std::pair<qsizetype, QChar>> open;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const qsizetype kind = QStringLiteral("([{\u300c").indexOf(shown.at(i));
                if (kind >= 0) {
                    open.emplace_back(i, QStringLiteral(")]}\u300d").at(kind));
                    continue;
                }
                for (size_t k = open.size(); k-- > 0;) {
                    if (open.at(k).second == shown.at(i)) {
                        if (i >= edge && open.at(k).first < edge)
                            return true;
                        open.resize(k);
                        break;
                    }
                }
            }
            return false;
        };
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype delta = at == lastDelta ? text.size() - at
                                                    : std::min<qsizetype>((lastDelta > at ? lastDelta : text.size()) - at,
                                                                          1 + random.bounded(128));
            const qsizetype shownBefore = at > 0 ? layout.shownText(0).size() : 0;
            layout.append(QStringView(text).sliced(at, delta));
            at += delta;
            const int height = qCeil(layout.heightForWidth(width));
            const bool pairsBack = pairsAcross(layout.shownText(0), shownBefore);
            const int top = qFloor(layout.changedTop());
            QVERIFY2(top >= before.height() - band || pairsBack, qPrintable(QStringLiteral("%1 after %2").arg(top).arg(at)));
            QImage after(width, std::max(height, before.height()), QImage::Format_ARGB32);
            after.fill(Qt::black);
            {
                QPainter painter(&after);
                painter.setClipRect(QRect(0, std::max(0, after.height() - 2 * band), width, 2 * band));
                layout.paint(painter, QPointF(0, 0));
            }
            for (int y = std::max(0, before.height() - band); y < std::min(top, before.height()); ++y) {
                QVERIFY2(std::memcmp(before.constScanLine(y), after.constScanLine(y), size_t(width) * 4) == 0,
                         qPrintable(QStringLiteral("row %1 changed above %2 after %3 characters").arg(y).arg(top).arg(at)));
            }
            before = after;
        }
    }

    // A character outside the basic plane reads the same wherever it falls in a long paragraph or
    // code line: streamed, finished and in the document view (Qt cuts a long run of text after
    // 4096 units, across a surrogate pair if one lies there).
    void charactersOutsideTheBasicPlaneStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QString words;
        while (words.size() < 7000)
            words += QStringLiteral("plain words of a long answer ");
        QString line;
        while (line.size() < 7000)
            line += QStringLiteral("value = compute(1, 2); ");
        for (qsizetype offset = 4088; offset <= 4100; ++offset) {
            const QString paragraph = QString(words).insert(offset, emoji);
            QTest::addRow("last paragraph, at %lld", qint64(offset)) << paragraph;
            QTest::addRow("closed paragraph, at %lld", qint64(offset)) << paragraph + QStringLiteral("\n\nDone.");
            QTest::addRow("code line, at %lld", qint64(offset))
                << QStringLiteral("```\n") + QString(line).insert(offset, emoji) + QStringLiteral("\n```");
        }
        // Random code: one long line in segments, and many lines, with tabs after glyphs of
        // other fonts and lines that start with digits after a line of another script.
        for (quint32 seed = 1; seed <= 3; ++seed) {
            const QString code = randomReply(200 + seed, 7000);
            QTest::addRow("random code line, seed %u", seed) << QStringLiteral("```\n") + code + QStringLiteral("\n```");
            QTest::addRow("random code lines, seed %u", seed)
                << QStringLiteral("```\n") + QString(code).replace(QChar(0x0001), u'\n') + QStringLiteral("\n```");
        }
    }
    void charactersOutsideTheBasicPlaneStayWhole()
    {
        QFETCH(QString, text);
        constexpr int width = 500;
        MarkdownLayout streamed;
        streamInto(streamed, text, width);
        MarkdownLayout finished(text);
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        const int height = document.heightForWidth(width);
        document.resize(width, height);
        QCOMPARE(qCeil(finished.heightForWidth(width)), height);
        QCOMPARE(streamed.blockRects(), finished.blockRects());
        const QSize size(width, height);
        const QImage shown = painted(streamed, size);
        QVERIFY2(firstDifference(painted(finished, size), shown).isEmpty(), qPrintable(firstDifference(painted(finished, size), shown)));
        QVERIFY2(firstDifference(painted(document, size), shown).isEmpty(), qPrintable(firstDifference(painted(document, size), shown)));
        if (text.startsWith(QStringLiteral("```"))) {
            // The code block scrolled to its end.
            const QPointF onCode = finished.blockRects().constFirst().center();
            for (MarkdownLayout *layout : {&streamed, &finished})
                layout->scrollCodeBlockAt(onCode, 1e6);
            QWheelEvent wheel(onCode, document.mapToGlobal(onCode), QPoint(-100000, 0), QPoint(-100000, 0), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&document, &wheel);
            const QImage scrolled = painted(streamed, size);
            QVERIFY(scrolled != shown);
            QCOMPARE(painted(finished, size), scrolled);
            QCOMPARE(painted(document, size), scrolled);
        }
    }

    // A code line too long to lay out whole is laid out in segments side by side. What the
    // segments hold is the streamed text, character for character, cut only between characters as
    // a reader sees them; and it looks as one layout of the whole line does, wherever the block is
    // scrolled to, tabs included.
    void longCodeLineLooksAsOneLine()
    {
        QString line;
        for (int i = 0; line.size() < 6000; ++i) {
            line += QStringLiteral("\tvalue_%1 = \"caf\u00e9 na\u0131\u0308ve\";").arg(i);
            if (i % 7 == 3)
                line += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xE6\xBC\xA2\xF0\xA0\x80\x80 ");
        }
        const QString text = QStringLiteral("```\n") + line;
        MarkdownText view;
        view.resize(600, 100);
        for (qsizetype at = 0; at < text.size(); at += 64)
            view.appendContent(QStringView(text).sliced(at, std::min<qsizetype>(64, text.size() - at)));
        view.heightForWidth(600);
        const QStringList pieces = view.markdownLayout().laidOutPieces(0);
        QVERIFY(pieces.size() > 5);
        QCOMPARE(pieces.join(QString()), line);
        const std::vector<bool> boundaries = test::characterBoundaries(line);
        qsizetype at = 0;
        for (const QString &piece : pieces) {
            QVERIFY2(boundaries.at(size_t(at)), qPrintable(QString::number(at)));
            at += piece.size();
        }

        // The same line without the signs that other fonts draw, and a line after it: segments
        // against one layout.
        QString plain = line;
        plain.remove(QRegularExpression(QStringLiteral("[^\\x{0009}-\\x{007e}\\x{00e9}]")));
        const QString after = QStringLiteral("\tnext\tline =\t1;");
        MarkdownLayout streamed;
        // The block is closed, so the lines after the long one are laid out with its end.
        const QString plainText = QStringLiteral("```\n") + plain + u'\n' + after + QStringLiteral("\n```\n\nDone.");
        for (qsizetype at = 0; at < plainText.size(); at += 64)
            streamed.append(QStringView(plainText).sliced(at, std::min<qsizetype>(64, plainText.size() - at)));
        constexpr int width = 600;
        const QRectF block = [&] {
            streamed.heightForWidth(width);
            return streamed.blockRects().constFirst();
        }();
        QVERIFY(streamed.laidOutPieces(0).size() > 5);
        QTextLayout whole(plain + QChar::LineSeparator + after, Fonts::monospaced(13));
        layOutLines(whole, QTextOption::NoWrap, 1e6, 0);
        QCOMPARE(whole.lineCount(), 2);
        const QRect inside = QRectF(block.left() + 12, block.top() + 12, block.width() - 24, block.height() - 24).toAlignedRect();
        // From the start, around the first, a middle and the last place where two segments meet,
        // and at the end.
        const QStringList segments = streamed.laidOutPieces(0);
        QCOMPARE(segments.join(QString()), plain + QChar::LineSeparator + after);
        QList<qreal> targets{0};
        qsizetype joint = 0;
        for (qsizetype k = 0; k + 2 < segments.size(); ++k) {
            joint += segments.at(k).size();
            if (k == 0 || k == segments.size() / 2 || k == segments.size() - 3)
                targets.append(whole.lineAt(0).cursorToX(int(joint)) - inside.width() / 2.0);
        }
        const qreal overflow = whole.lineAt(0).naturalTextWidth() - inside.width();
        targets.append(overflow);
        const QPointF onCode = block.center();
        qreal scrolled = 0;
        for (const qreal target : std::as_const(targets)) {
            streamed.scrollCodeBlockAt(onCode, target - scrolled);
            scrolled = std::min(target, overflow);
            QImage shown(width, qCeil(block.bottom()), QImage::Format_ARGB32);
            QImage expected(shown.size(), QImage::Format_ARGB32);
            shown.fill(Qt::black);
            expected.fill(Qt::black);
            {
                QPainter painter(&shown);
                painter.setClipRect(shown.rect());
                streamed.paint(painter, QPointF(0, 0));
            }
            drawCodeAsOneLayout(expected, inside, whole, scrolled);
            QCOMPARE(shown.copy(inside), expected.copy(inside));
        }
    }

    // A code line with a row of flags where its segments are cut, no space near: each flag stays
    // whole (its two letters pair from the row's first), streamed and finished, at every place of
    // the cut within a flag, also where the row follows an emoji directly.
    void codeSegmentsKeepFlagsWhole_data()
    {
        QTest::addColumn<qsizetype>("flagsFrom");
        QTest::addColumn<QString>("before");
        for (qsizetype at = 300; at < 308; ++at) {
            QTest::addRow("flags from %lld", qint64(at)) << at << QString();
            QTest::addRow("flags after an emoji from %lld", qint64(at)) << at << QStringLiteral("\U0001F600");
        }
    }
    void codeSegmentsKeepFlagsWhole()
    {
        QFETCH(qsizetype, flagsFrom);
        QFETCH(QString, before);
        const QString line = test::flagsAfterWords(flagsFrom, 300, flagsFrom + 1300, before);
        const QString text = QStringLiteral("```\n") + line;
        MarkdownLayout streamed;
        streamInto(streamed, text, 600);
        MarkdownLayout finished(text);
        finished.heightForWidth(600);
        const std::vector<bool> boundaries = test::characterBoundaries(line);
        for (const MarkdownLayout *layout : {&streamed, &finished}) {
            const QStringList segments = layout->laidOutPieces(0);
            QVERIFY(segments.size() > 2);
            QCOMPARE(segments.join(QString()), line);
            qsizetype at = 0;
            for (const QString &segment : segments) {
                QVERIFY2(boundaries.at(size_t(at)), qPrintable(QString::number(at)));
                at += segment.size();
            }
        }
    }

    // The document view lays out a long code line in segments side by side as well, and the line
    // after it from the left edge: the block looks as one layout of its lines does, wherever it is
    // scrolled to, tabs included.
    void documentCodeLineLooksAsOneLine()
    {
        QString line;
        for (int i = 0; line.size() < 8000; ++i)
            line += QStringLiteral("\tvalue_%1 = \"caf\u00e9\";").arg(i);
        const QString after = QStringLiteral("\tnext\tline =\t1;");
        EnhancedMarkdownText view(QStringLiteral("Intro.\n\n```json\n") + line + u'\n' + after + QStringLiteral("\n```\n\nDone."),
                                  std::nullopt, std::nullopt);
        constexpr int width = 600;
        view.resize(width, view.heightForWidth(width));
        const QRectF block = view.blockRects().at(1);
        QTextLayout whole(line + QChar::LineSeparator + after, Fonts::monospaced(13));
        layOutLines(whole, QTextOption::NoWrap, 1e6, 0);
        const QRect inside = QRectF(block.left() + 12, block.top() + 12, block.width() - 24, block.height() - 24).toAlignedRect();
        QCOMPARE(qCeil(block.height() - 24), qCeil(whole.lineAt(1).y() + whole.lineAt(1).height()));
        const QPointF onCode = block.center();
        qreal scrolled = 0;
        const qreal overflow = whole.lineAt(0).naturalTextWidth() - inside.width();
        for (const qsizetype at : {qsizetype(0), qsizetype(512), qsizetype(5 * 512 + 3), qsizetype(10 * 512), line.size()}) {
            const int target = int(whole.lineAt(0).cursorToX(int(at)) - (at > 0 ? inside.width() / 2.0 : 0));
            QWheelEvent wheel(onCode, view.mapToGlobal(onCode), QPoint(int(scrolled) - target, 0), QPoint(), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &wheel);
            scrolled = std::clamp<qreal>(target, 0, overflow);
            QImage shown(view.size(), QImage::Format_ARGB32);
            QImage expected(view.size(), QImage::Format_ARGB32);
            shown.fill(Qt::black);
            expected.fill(Qt::black);
            view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
            drawCodeAsOneLayout(expected, inside, whole, scrolled);
            QVERIFY2(shown.copy(inside) == expected.copy(inside), qPrintable(QStringLiteral("at %1").arg(at)));
        }
    }

    void codeKeepsItsLineBreaks()
    {
        MarkdownLayout one(QStringLiteral("```\nx = 1\n```"));
        MarkdownLayout three(QStringLiteral("```\nx = 1\ny = 2\nz = 3\n```"));
        const qreal oneHeight = one.heightForWidth(400);
        QVERIFY(three.heightForWidth(400) > oneHeight + 20);
    }

    void wideCodeScrollsSideways()
    {
        MarkdownText view(QStringLiteral("```\n") + QString(300, u'x') + QStringLiteral("\n```\n\nshort"));
        view.resize(300, view.heightForWidth(300));
        view.show();
        const QPoint onCode = startOfBlock(view, 0, 40);
        QWheelEvent wheel(onCode, view.mapToGlobal(onCode), QPoint(-40, 0), QPoint(-120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        QVERIFY(wheel.isAccepted());

        // Over plain text the wheel goes on to whatever scrolls the thread.
        const QPoint onText = startOfBlock(view, 1);
        QWheelEvent other(onText, view.mapToGlobal(onText), QPoint(-40, 0), QPoint(-120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &other);
        QVERIFY(!other.isAccepted());
    }
};

QTEST_MAIN(MarkdownTextTest)
#include "tst_markdown_text.moc"
