#include "Text.h"

#include <algorithm>

namespace brevanto::text {

GraphemeFinder::GraphemeFinder(QStringView text)
    : m_text(text)
    , m_qt(QTextBoundaryFinder::Grapheme, text)
{
}

qsizetype GraphemeFinder::codePointEnd(qsizetype at) const
{
    if (m_text.at(at).isHighSurrogate() && at + 1 < m_text.size() && m_text.at(at + 1).isLowSurrogate())
        return at + 2;
    return at + 1;
}

bool GraphemeFinder::isRegionalIndicatorAt(qsizetype at) const
{
    // U+1F1E6 to U+1F1FF.
    return at + 1 < m_text.size() && m_text.at(at).unicode() == 0xD83C && m_text.at(at + 1).unicode() >= 0xDDE6
        && m_text.at(at + 1).unicode() <= 0xDDFF;
}

qsizetype GraphemeFinder::toNextBoundary()
{
    if (m_position >= m_text.size())
        return -1;
    // The position is a boundary: a row of regional indicators running through it has an even
    // number of them before it, so counting from here pairs them as counting from the row's
    // first does.
    qsizetype at = m_position;
    qsizetype indicators = 0; // in a row just before `at`, from the position on
    for (;;) {
        const bool indicator = isRegionalIndicatorAt(at);
        at = codePointEnd(at);
        indicators = indicator ? indicators + 1 : 0;
        if (at >= m_text.size())
            break;
        if (indicators > 0 && isRegionalIndicatorAt(at)) {
            if (indicators % 2 == 0)
                break;
            continue;
        }
        m_qt.setPosition(at);
        if (m_qt.isAtBoundary())
            break;
    }
    m_position = at;
    return at;
}

qsizetype graphemeCount(const QString &text)
{
    GraphemeFinder finder(text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

namespace {

// The ends of the first `count` user-perceived characters of `text`, as far as they lie inside its
// first `length` units (fewer when the text ends sooner or the count does not fit). Whether a
// place is a boundary hangs on the text before it and on the code point that begins there, so a
// boundary found before the end of the part read is one in the whole text too, once the part ends
// between code points: a part that ends inside a surrogate pair reads the pair's low half as well
// (else a skin tone or a person after a joiner, cut in half, would stand apart from the emoji it
// belongs to). A boundary at the part's end is not final: what follows may join it.
qsizetype wholeCharactersIn(const QString &text, qsizetype length, qsizetype count, qsizetype *end)
{
    if (length < text.size() && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        ++length;
    GraphemeFinder finder(QStringView(text).first(length));
    qsizetype taken = 0;
    *end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1 || (next == length && length < text.size()))
            break;
        *end = next;
        ++taken;
    }
    return taken;
}

// How much of a text to read first for `count` characters: most characters are one or two units.
qsizetype firstReach(qsizetype count)
{
    return std::max<qsizetype>(64, 4 * (count + 1));
}

} // namespace

bool graphemeCountExceeds(const QString &text, qsizetype count)
{
    // A character is at least one unit long.
    if (text.size() <= count)
        return false;
    for (qsizetype length = firstReach(count);; length *= 4) {
        length = std::min(length, text.size());
        qsizetype end = 0;
        const qsizetype taken = wholeCharactersIn(text, length, count + 1, &end);
        if (taken > count)
            return true;
        // `count` whole characters and more text after them: at least one more character.
        if (taken == count && end < text.size())
            return true;
        if (length == text.size())
            return false;
    }
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    // Most texts are shorter than the limit in UTF-16 units already; no boundary search then.
    if (text.size() <= count)
        return text;
    // The part read grows until it holds the characters asked for: a long text costs what the
    // count does.
    for (qsizetype length = firstReach(count);; length *= 4) {
        length = std::min(length, text.size());
        qsizetype end = 0;
        if (wholeCharactersIn(text, length, count, &end) == count || length == text.size())
            return text.left(end);
    }
}

QString shortened(const QString &text, qsizetype count)
{
    if (!graphemeCountExceeds(text, count))
        return text;
    return graphemePrefix(text, count) + QStringLiteral("…");
}

} // namespace brevanto::text
