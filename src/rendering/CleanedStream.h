#pragma once

#include <QString>
#include <QStringView>

#include <memory>

namespace brevanto {

// The text a reply shows while it streams: at every moment what MessageBubble::cleanContent makes
// of the text received so far, worked out from the new text only. The finished reply is cleaned
// whole; what a person reads must not change when the stream ends.
//
// The finished cleaning removes the "<hidden>" blocks first and the "<system>" blocks from what is
// left, so the stream does the same in two steps: a "<hidden>" block inside an open "<system>"
// block goes when it closes, and a tag pieced together by a removed block counts. A block still
// open shows as written, as an unclosed one does in the finished reply, and leaves when it closes.
class CleanedStream {
public:
    // How the shown text changes: it keeps its first `keep` characters, then `added` follows.
    struct Edit {
        qsizetype keep = 0;
        QString added;
    };

    CleanedStream();
    ~CleanedStream();
    CleanedStream(const CleanedStream &) = delete;
    CleanedStream &operator=(const CleanedStream &) = delete;

    // `raw` is the whole text received so far, grown at its end since the last call (or since
    // the start); only what it grew by is looked at.
    Edit take(QStringView raw);
    // Forgets the text taken so far: the next call starts a new text.
    void reset();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace brevanto
