#include "TextPattern.h"

namespace brevanto {

namespace {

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
    return m_expression.match(matchable(subject), offset);
}

QRegularExpressionMatchIterator TextPattern::globalMatch(const QString &subject) const
{
    return m_expression.globalMatch(matchable(subject));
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
