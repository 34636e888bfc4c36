#include "TextFileView.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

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
        m_complete = true;
        return;
    }
    // The lines of the start, whole: cut at a line feed, which is never inside a character, and
    // without that line end (or a carriage return before it), so that the start's rows are the
    // whole text's first rows.
    const qsizetype cut = bytes.lastIndexOf('\n', startBytes);
    if (cut > 0) {
        QByteArrayView start = QByteArrayView(bytes).first(cut);
        if (start.endsWith('\r'))
            start.chop(1);
        bool valid = false;
        const QString text = decoded(start, &valid);
        setText(text);
        if (!valid) {
            // Not UTF-8 at its start, so not at all.
            m_complete = true;
            return;
        }
    }
    connect(&m_whole, &QFutureWatcherBase::finished, this, [this] {
        Rows rows = m_whole.future().takeResult();
        // The rest of the text after the start shown, or the words that say it is not UTF-8.
        const bool extends = !text().isEmpty() && rows.text.startsWith(text());
        setRows(std::move(rows), extends);
        m_complete = true;
        Q_EMIT completed();
    });
    m_whole.setFuture(QtConcurrent::run([bytes] { return findRows(decoded(bytes)); }));
}

TextFileView::~TextFileView()
{
    // A file still being read is let go of; its rows are dropped when the worker ends.
    m_whole.disconnect(this);
}

} // namespace brevanto
