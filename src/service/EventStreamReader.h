#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <limits>
#include <utility>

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
        feed(bytes, onLine, std::numeric_limits<qsizetype>::max(), [](const QList<QByteArray> &) {});
    }
    // The same, but a line longer than `longLine` bytes goes to `onLongLine(QList<QByteArray>
    // pieces)`, its bytes in order in pieces as they came, not yet cleaned of invalid UTF-8
    // (hasNonAscii, withoutInvalidUtf8): the caller joins and cleans them where it reads the line,
    // away from the main thread. Such a line is kept in pieces of about `longLine` while it comes,
    // not in one buffer that grows: growing one to a hundred megabytes copied it whole at every
    // doubling, tens of milliseconds at a time.
    template <class OnLine, class OnLongLine>
    void feed(QByteArrayView bytes, OnLine &&onLine, qsizetype longLine, OnLongLine &&onLongLine)
    {
        // Lines are handed out from the bytes as they came; only an unfinished line is copied,
        // and completed from the next bytes.
        qsizetype from = 0;
        if (!m_buffer.isEmpty() || !m_longLine.isEmpty()) {
            const qsizetype end = bytes.indexOf('\n');
            if (end < 0) {
                keep(bytes, longLine);
                return;
            }
            if (!m_longLine.isEmpty() || end > longLine - m_buffer.size()) {
                m_buffer.append(bytes.first(end));
                m_longLine.append(std::exchange(m_buffer, {}));
                m_longBytes = 0;
                onLongLine(std::exchange(m_longLine, {}));
            } else {
                m_buffer.append(bytes.first(end));
                handOut(m_buffer, onLine);
                m_buffer.resize(0);
            }
            from = end + 1;
        }
        for (;;) {
            const qsizetype end = bytes.indexOf('\n', from);
            if (end < 0)
                break;
            if (end - from > longLine)
                onLongLine(QList<QByteArray>{bytes.sliced(from, end - from).toByteArray()});
            else
                handOut(bytes.sliced(from, end - from), onLine);
            from = end + 1;
        }
        keep(bytes.sliced(from), longLine);
    }

    // The unfinished line's bytes; dropped when the stream ends.
    qsizetype pendingBytes() const { return m_longBytes + m_buffer.size(); }

    static QByteArray withoutInvalidUtf8(QByteArrayView bytes);
    static bool hasNonAscii(QByteArrayView bytes);

private:
    // Keeps the unfinished line's bytes; past `longLine`, put aside as a piece.
    void keep(QByteArrayView bytes, qsizetype longLine)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() > longLine) {
            m_longBytes += m_buffer.size();
            m_longLine.append(std::exchange(m_buffer, {}));
        }
    }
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
    // An unfinished long line's first pieces, and their bytes (see feed).
    QList<QByteArray> m_longLine;
    qsizetype m_longBytes = 0;
};

} // namespace brevanto
