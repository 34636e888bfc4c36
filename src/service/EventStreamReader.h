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
        // Lines are handed out from the bytes as they came; only an unfinished line is copied,
        // and completed from the next bytes.
        qsizetype from = 0;
        if (!m_buffer.isEmpty()) {
            const qsizetype end = bytes.indexOf('\n');
            if (end < 0) {
                m_buffer.append(bytes);
                return;
            }
            m_buffer.append(bytes.first(end));
            handOut(m_buffer, onLine);
            m_buffer.resize(0);
            from = end + 1;
        }
        for (;;) {
            const qsizetype end = bytes.indexOf('\n', from);
            if (end < 0)
                break;
            handOut(bytes.sliced(from, end - from), onLine);
            from = end + 1;
        }
        m_buffer.append(bytes.sliced(from));
    }

    // The unfinished line's bytes; dropped when the stream ends.
    qsizetype pendingBytes() const { return m_buffer.size(); }

    static QByteArray withoutInvalidUtf8(QByteArrayView bytes);

private:
    static bool hasNonAscii(QByteArrayView bytes);
    template <class OnLine>
    static void handOut(QByteArrayView line, OnLine &onLine)
    {
        if (hasNonAscii(line)) {
            const QByteArray clean = withoutInvalidUtf8(line);
            onLine(QByteArrayView(clean));
        } else {
            onLine(line);
        }
    }

    // The unfinished line: no line feed in it.
    QByteArray m_buffer;
};

} // namespace brevanto
