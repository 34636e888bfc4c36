#pragma once

#include "platform/LinePieces.h"
#include "rendering/RowTextView.h"

#include <optional>

namespace brevanto {

// A text file in the preview: plain text in the monospaced 14-point font, selectable by mouse and
// keys but not editable, wrapped in a column at most 1000 wide that stands centred in the window.
// A file of any size (a log of a hundred megabytes, a CSV of a million rows) is shown by rows (see
// RowTextView): opening it, scrolling to its end and resizing the window cost what shows, and the
// scroll bar counts rows. A line too long to lay out whole (minified JSON, a data dump) is shown in
// pieces, each beginning a row of its own and reading in the direction of its whole line; a copy
// gives the file's own text, without the cuts.
//
// The main thread waits for no file: the start of a big file is decoded and shown at once, and the
// whole is decoded and its rows found on a worker thread, then shown in place of the start (the
// place and the selection stay).
class TextFileView : public RowTextView {
    Q_OBJECT
public:
    static constexpr int maximumTextWidth = 1000;
    static constexpr int margin = 16;
    static constexpr qsizetype longestPiece = linePieces::longestPiece;

    // The file's bytes, read as UTF-8 ("Unable to decode text" when they are not).
    // The whole file shows once isComplete (else its start, while the rest is read).
    explicit TextFileView(const QByteArray &bytes, QWidget *parent = nullptr);

    // A file's bytes read as UTF-8; nothing when they are not. No other encoding is tried.
    static std::optional<QString> utf8(QByteArrayView bytes);

    // Where the pieces of one long line (of `line` characters) begin after its start, in order.
    static QList<qsizetype> pieceCuts(QStringView line);
};

} // namespace brevanto
