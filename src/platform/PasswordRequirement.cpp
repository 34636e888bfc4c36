#include "PasswordRequirement.h"

#include "platform/Text.h"

#include <algorithm>

namespace brevanto {

namespace {

QStringList graphemes(const QString &text)
{
    QStringList out;
    text::GraphemeFinder finder(text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

// A character is upper case when lowering it changes it and raising it does not; so "É" counts
// whether it is typed as one code point or as "E" with a combining accent, and a title-case
// ligature such as "ǅ" counts as neither.
bool isUppercase(const QString &character)
{
    return character.toUpper() == character && character.toLower() != character;
}

bool isLowercase(const QString &character)
{
    return character.toLower() == character && character.toUpper() != character;
}

// Any numeric character, "٣" and "½" as well as "3": judged by the first code point, which
// carries the value.
bool isNumber(const QString &character)
{
    const char32_t first = character.toUcs4().value(0);
    return QChar::isNumber(first);
}

bool isSpecial(const QString &character)
{
    static const QStringList special{"!", "@", "#", "$", "%", "^", "&", "*"};
    return special.contains(character);
}

} // namespace

QList<PasswordRequirement> PasswordRequirement::evaluate(const QString &password)
{
    const QStringList characters = graphemes(password);
    const auto any = [&](bool (*test)(const QString &)) { return std::any_of(characters.begin(), characters.end(), test); };
    return {
        {QStringLiteral("8+ characters"), text::graphemeCount(password) >= 8},
        {QStringLiteral("Uppercase letter"), any(isUppercase)},
        {QStringLiteral("Lowercase letter"), any(isLowercase)},
        {QStringLiteral("Number"), any(isNumber)},
        {QStringLiteral("Special character (!@#$%^&*)"), any(isSpecial)},
    };
}

bool PasswordRequirement::allMet(const QString &password)
{
    const QList<PasswordRequirement> rules = evaluate(password);
    return std::all_of(rules.begin(), rules.end(), [](const PasswordRequirement &rule) { return rule.isMet; });
}

} // namespace brevanto
