#include "TextFileView.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QStringDecoder>

namespace brevanto {

namespace {

// What shows at once of a big file: its lines within the first this many bytes.
constexpr qsizetype startBytes = 32 * 1024;

const QString &undecodable()
{
    static const QString text = QStringLiteral("Unable to decode text");
    return text;
}

// The file's text, or the words that say it is not UTF-8.
QString decoded(QByteArrayView bytes, bool *valid = nullptr)
{
    std::optional<QString> text = TextFileView::utf8(bytes);
    if (valid)
        *valid = text.has_value();
    return text ? std::move(*text) : undecodable();
}

} // namespace

std::optional<QString> TextFileView::utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<qsizetype> TextFileView::pieceCuts(QStringView line)
{
    return linePieces::cuts(line);
}

TextFileView::TextFileView(const QByteArray &bytes, QWidget *parent)
    : RowTextView(Fonts::monospaced(14), parent)
{
    setTextColor(AppTheme::textPrimary());
    setTextMargins(QMargins(margin, margin, margin, margin));
    setMaximumColumnWidth(maximumTextWidth + 2 * margin);
    setWrapsRows(true);
    setScrollsByRows(true);
    setKeyboardSelection(true);
    setFocusPolicy(Qt::StrongFocus);
    useOwnScrollBar();
    if (bytes.size() <= 2 * startBytes) {
        setText(decoded(bytes));
        return;
    }
    // The lines of the start, whole: cut at a line feed, which is never inside a character, and
    // without that line end (or a carriage return before it), so that the start's rows are the
    // whole text's first rows.
    Rows start;
    const qsizetype cut = bytes.lastIndexOf('\n', startBytes);
    if (cut > 0) {
        QByteArrayView head = QByteArrayView(bytes).first(cut);
        if (head.endsWith('\r'))
            head.chop(1);
        bool valid = false;
        const QString text = decoded(head, &valid);
        if (!valid) {
            // Not UTF-8 at its start, so not at all.
            setText(text);
            return;
        }
        start = findRows(text);
    }
    // The rest of the text after the start shown, or the words that say it is not UTF-8.
    std::function<Rows()> whole = [bytes] { return findRows(decoded(bytes)); };
    showInTurn(std::move(start), std::move(whole));
}

} // namespace brevanto
