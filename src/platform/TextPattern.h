#pragma once

#include <QRegularExpression>
#include <QString>

namespace brevanto {

// A regular expression for text that comes from outside: the service's messages and run logs,
// an agent's tool output, file names. QRegularExpression refuses a whole subject that holds an
// unpaired surrogate (half of a character outside the basic plane, as a JSON "\ud83d" escape
// gives) and then finds nothing anywhere in it, so a hidden block stays visible and a search
// query goes unnoticed. A TextPattern matches such a text as if each unpaired half were U+FFFD;
// that leaves every offset where it was, so what a match finds lies at the same place in the
// original.
class TextPattern {
public:
    explicit TextPattern(const QString &pattern,
                         QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

    bool isValid() const { return m_expression.isValid(); }

    // Captured texts hold U+FFFD where the subject holds an unpaired half.
    QRegularExpressionMatch match(const QString &subject, qsizetype offset = 0) const;
    QRegularExpressionMatchIterator globalMatch(const QString &subject) const;
    // The subject with every match replaced by `replacement` (taken as it stands, without
    // references to groups); all else, unpaired halves included, stays as it was. A pattern that
    // failed to compile replaces nothing.
    QString replacedIn(const QString &subject, QStringView replacement) const;
    QString removedFrom(const QString &subject) const { return replacedIn(subject, {}); }

    // `text` with every unpaired surrogate replaced by U+FFFD: the same length, shared with `text`
    // when there is nothing to replace.
    static QString matchable(const QString &text);

private:
    QRegularExpression m_expression;
};

} // namespace brevanto
