#pragma once

#include <QList>
#include <QStringView>

namespace brevanto {

// A line too long to lay out whole (minified JSON, a data dump, a tool's one-line output) is
// shown in pieces, each beginning a row of its own, so that showing or resizing it costs what
// shows rather than the whole line. A piece holds at most `longestPiece` characters; it ends where
// a row may end anyway when the text allows (after a space, else beside a sign between words or
// numbers), never inside a character as the reader sees it or between joined letters.
namespace linePieces {

// Also below the length at which Qt cuts a run of text wherever that falls (splitting a character
// outside the basic plane), so no piece meets that cut.
constexpr qsizetype longestPiece = 4000;

// Where the pieces of one line begin after its start, in order; none for a line of at most
// `longestPiece` characters.
QList<qsizetype> cuts(QStringView line);

} // namespace linePieces

} // namespace brevanto
