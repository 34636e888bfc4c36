#include "TextPattern.h"

#include <algorithm>

namespace brevanto {

namespace {

// Whether any unit of `text` is half of a surrogate pair, paired or not. Most text outside holds
// none, and this reads it several times faster than the exact scan: each block of a fixed size is
// read without a branch per unit, which the compiler turns into vector instructions.
bool holdsSurrogate(const QString &text)
{
    constexpr qsizetype block = 64;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype at = 0;
    for (; at + block <= size; at += block) {
        char16_t found = 0;
        for (qsizetype i = 0; i < block; ++i)
            found |= char16_t((units[at + i] & 0xF800u) == 0xD800u);
        if (found)
            return true;
    }
    for (; at < size; ++at) {
        if ((units[at] & 0xF800u) == 0xD800u)
            return true;
    }
    return false;
}

// The first unit of `text` that is half of a surrogate pair without its other half; -1 when none.
qsizetype firstUnpaired(const QString &text, qsizetype from)
{
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    for (qsizetype i = from; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        if (!QChar::isSurrogate(unit))
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1].unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

TextPattern::TextPattern(const QString &pattern, QRegularExpression::PatternOptions options)
    : m_expression(pattern, options)
{
}

QString TextPattern::matchable(const QString &text)
{
    if (!holdsSurrogate(text))
        return text;
    qsizetype at = firstUnpaired(text, 0);
    if (at < 0)
        return text;
    QString out = text;
    QChar *units = out.data();
    while (at >= 0) {
        units[at] = QChar::ReplacementCharacter;
        at = firstUnpaired(out, at + 1);
    }
    return out;
}

QRegularExpressionMatch TextPattern::match(const QString &subject, qsizetype offset) const
{
    // The subject as matched holds no unpaired half, so the engine's own check of the whole
    // subject, at every match, would only read it again.
    return m_expression.match(matchable(subject), offset, QRegularExpression::NormalMatch,
                              QRegularExpression::DontCheckSubjectStringMatchOption);
}

QRegularExpressionMatchIterator TextPattern::globalMatch(const QString &subject) const
{
    return m_expression.globalMatch(matchable(subject), 0, QRegularExpression::NormalMatch,
                                    QRegularExpression::DontCheckSubjectStringMatchOption);
}

QString TextPattern::replacedIn(const QString &subject, QStringView replacement) const
{
    if (!m_expression.isValid())
        return subject;
    QString out;
    qsizetype kept = 0;
    bool replaced = false;
    for (QRegularExpressionMatchIterator it = globalMatch(subject); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        if (!replaced)
            out.reserve(subject.size());
        replaced = true;
        out.append(QStringView(subject).sliced(kept, found.capturedStart() - kept));
        out.append(replacement);
        kept = found.capturedEnd();
    }
    if (!replaced)
        return subject;
    out.append(QStringView(subject).sliced(kept));
    return out;
}

} // namespace brevanto
