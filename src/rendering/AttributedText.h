#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brevanto {

// The three inline spans of chat text.
enum class InlineStyle { link, bold, code };

struct InlineRun {
    qsizetype start = 0;
    qsizetype length = 0;
    InlineStyle style = InlineStyle::bold;
    // Only for links whose target reads as a URL; a link run without one is styled but inert.
    std::optional<QUrl> link;

    bool operator==(const InlineRun &) const = default;
};

// Text with styled runs: plain data, turned into text formats only when it is laid out. The runs
// are sorted, never overlap, and characters outside every run are plain.
struct AttributedText {
    QString text;
    QList<InlineRun> runs;

    // Replaces text[start, start + length) by `replacement` carrying only `run`'s style; whatever
    // style the replaced characters had is dropped.
    void replace(qsizetype start, qsizetype length, const QString &replacement, InlineRun run);

    struct Replacement {
        qsizetype start = 0;
        qsizetype length = 0;
        QString text;
        InlineRun run;
    };
    // The same for many ranges at once (sorted, not overlapping, positions in the text as it is
    // now), in one walk over the text and its runs: the result is that of replacing them one by
    // one from the last to the first.
    void replaceAll(const QList<Replacement> &replacements);

    // The target of the link run holding the character at `position`, if any.
    std::optional<QUrl> linkAt(qsizetype position) const;
};

// Applies links, then bold, then code spans to the text of one block. Each pass finds its matches
// on the text the previous pass left and rewrites them where they were found, so a span written
// inside another one loses the inner style. Linear in the text for every input.
// `leftOpen`, when given, tells whether an opener failed only because the text ended there: when
// it did not, no text appended later can change the spans found (every opener in the text is
// either a span or can no longer become one).
AttributedText inlineAttributedText(const QString &text, bool *leftOpen = nullptr);

} // namespace brevanto
