#pragma once

#include "Graphemes.h"

#include <QList>
#include <QString>

namespace brevanto::test {

// Names as people and the service choose them, in the scripts that lay out differently: Latin,
// Hebrew with emoji (right to left, with pictures that come from another font), Chinese (wide
// letters, no spaces) and Devanagari with emoji (letters joined with marks, skin tones).
enum class Script { latin, hebrewWithEmoji, chinese, devanagariWithEmoji };

inline QList<Script> allScripts()
{
    return {Script::latin, Script::hebrewWithEmoji, Script::chinese, Script::devanagariWithEmoji};
}

inline const char *scriptTitle(Script script)
{
    switch (script) {
    case Script::latin:
        return "Latin";
    case Script::hebrewWithEmoji:
        return "Hebrew with emoji";
    case Script::chinese:
        return "Chinese";
    case Script::devanagariWithEmoji:
        return "Devanagari with emoji";
    }
    return "";
}

// A name of `characters` characters as a reader counts them, in `script`.
inline QString nameIn(Script script, int characters)
{
    QString phrase;
    switch (script) {
    case Script::latin:
        phrase = QStringLiteral("Quarterly revenue forecast and board summary for the northern region ");
        break;
    case Script::hebrewWithEmoji:
        phrase = QString::fromUtf8("סיכום רבעוני 🎉 של ההכנסות והתחזית לדירקטוריון באזור הצפוני 📊 ");
        break;
    case Script::chinese:
        phrase = QString::fromUtf8("北部地区季度收入预测与董事会摘要");
        break;
    case Script::devanagariWithEmoji:
        phrase = QString::fromUtf8("भारत 👍🏽 उत्तरी क्षेत्र के लिए तिमाही राजस्व पूर्वानुमान 🙏🏾 ");
        break;
    }
    QString text;
    while (text.size() < 8 * characters + 8)
        text += phrase;
    // A name ends with a letter, as a service keeps it (it trims spaces at the ends).
    const std::vector<bool> boundaries = characterBoundaries(text);
    int counted = 0;
    for (qsizetype at = 1; at <= text.size(); ++at) {
        if (boundaries.at(size_t(at)) && ++counted >= characters && !text.at(at - 1).isSpace())
            return text.first(at);
    }
    return text;
}

// What is wrong with `shown` as `name` fitted to a room: empty when it is the whole name, or the
// name's start and "…" (with `keepsEnd`: its start, "…" and its end), cut between characters as a
// reader sees them; else what is wrong.
inline QString fitProblem(const QString &name, const QString &shown, bool keepsEnd = false)
{
    if (shown == name)
        return {};
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    if (mark < 0 || shown.indexOf(QChar(0x2026), mark + 1) >= 0)
        return QStringLiteral("cut without one \"…\": \"%1\"").arg(shown);
    const QString head = shown.first(mark);
    const QString tail = shown.sliced(mark + 1);
    if (!keepsEnd && !tail.isEmpty())
        return QStringLiteral("\"…\" not at the end: \"%1\"").arg(shown);
    if (!name.startsWith(head) || !name.endsWith(tail) || head.size() + tail.size() >= name.size())
        return QStringLiteral("not the name's own start%1: \"%2\"").arg(keepsEnd ? " and end" : "", shown);
    const std::vector<bool> boundaries = characterBoundaries(name);
    if (!boundaries.at(size_t(head.size())) || !boundaries.at(size_t(name.size() - tail.size())))
        return QStringLiteral("cut inside a character: \"%1\"").arg(shown);
    return {};
}

} // namespace brevanto::test
