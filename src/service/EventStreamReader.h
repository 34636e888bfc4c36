#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace brevanto {

// Cuts the bytes of a server-sent event stream into lines as they arrive. Only the unfinished
// line is kept: a complete line is handed out as soon as its line feed is in, and dropped from
// memory after. Splitting happens on bytes, which is safe because a line feed never occurs
// inside a multi-byte UTF-8 character; a character whose bytes arrive in two pieces simply
// stays in the unfinished line until the rest comes.
class EventStreamReader {
public:
    // Calls `onLine(QByteArrayView line)` for every line completed by `bytes`, in order, without
    // its line feed (a carriage return before it stays). Bytes that cannot be part of valid UTF-8
    // are dropped from the line first. The view is valid only during the call.
    template <class OnLine>
    void feed(QByteArrayView bytes, OnLine &&onLine)
    {
        m_buffer.append(bytes);
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n', m_scanned);
            if (end < 0)
                break;
            QByteArrayView line(m_buffer.constData() + start, end - start);
            if (hasNonAscii(line)) {
                const QByteArray clean = withoutInvalidUtf8(line);
                onLine(QByteArrayView(clean));
            } else {
                onLine(line);
            }
            start = end + 1;
            m_scanned = start;
        }
        if (start > 0) {
            m_buffer.remove(0, start);
            m_scanned -= start;
        }
        m_scanned = m_buffer.size();
    }

    // The unfinished line's bytes; dropped when the stream ends.
    qsizetype pendingBytes() const { return m_buffer.size(); }

    static QByteArray withoutInvalidUtf8(QByteArrayView bytes);

private:
    static bool hasNonAscii(QByteArrayView bytes);

    QByteArray m_buffer;
    qsizetype m_scanned = 0; // bytes of m_buffer already searched for a line feed
};

} // namespace brevanto
