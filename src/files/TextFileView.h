#pragma once

#include "platform/LinePieces.h"

#include <QPlainTextEdit>

namespace brevanto {

// A text file in the preview: plain text in the monospaced 14-point font, selectable but not
// editable, in a column at most 1000 wide that stands centred in the window. Only the lines that
// come into view are laid out, so a log of a hundred thousand lines opens, and follows a resize
// of the window, as quickly as a short note.
//
// A line is laid out whole, so one very long line (minified JSON, a data dump) would be laid out
// whole on opening and on every resize. Such a line is shown in pieces (see linePieces), each
// beginning a row of its own and reading in the direction of its whole line. Copying and
// dragging a selection give the file's own text: the cuts are not in it.
class TextFileView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maximumTextWidth = 1000;
    static constexpr int margin = 16;
    static constexpr qsizetype longestPiece = linePieces::longestPiece;

    explicit TextFileView(const QString &text, QWidget *parent = nullptr);

    // The text as it was given.
    const QString &text() const { return m_text; }
    // Where the pieces of one long line (of `line` characters) begin after its start, in order.
    static QList<qsizetype> pieceCuts(QStringView line);
    // The file's text under the selection.
    QString selectedFileText() const;

    // The text column's place in the view, margins included.
    QRect textColumn() const { return viewport()->geometry(); }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void centreColumn();

    QString m_text;
};

} // namespace brevanto
