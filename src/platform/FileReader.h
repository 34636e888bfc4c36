#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace brevanto {

// A file of this machine read for a transfer: in pieces, on a worker, a few pieces ahead of
// whoever takes them and never more, so that a file of gigabytes costs the window nothing and
// the memory a few megabytes. Exactly the size the file had when it was opened is read: a file
// that grows meanwhile goes as it was, and one that shrinks fails instead of delivering less than
// was announced for it. Lives on the main thread.
class FileReader : public QObject {
    Q_OBJECT
public:
    // The pieces read at a time, and how much waits ready at most.
    static constexpr qsizetype pieceSize = 1024 * 1024;
    static constexpr qsizetype readyAtMost = 2 * pieceSize;

    ~FileReader() override;

    // Opens the file at `path` on a worker and reads its first piece there. Throws FileError with
    // the system's words when it cannot be opened or read.
    static QCoro::Task<std::shared_ptr<FileReader>> open(QString path);
    // Bytes already in hand, taken as they are (not copied).
    static std::shared_ptr<FileReader> ofBytes(QByteArray bytes);

    qint64 size() const { return m_size; }
    // The file's first bytes (its first piece, or all of a shorter file), to tell what kind of
    // file it is; empty once anything was taken.
    QByteArray head() const;

    // Copies up to `room` bytes that are ready into `into` and returns how many. 0 when none is
    // ready yet (readable() follows), at the end, or after a failure.
    qsizetype take(char *into, qsizetype room);
    // Bytes handed out by take() so far.
    qint64 taken() const { return m_taken; }
    bool atEnd() const { return m_taken == m_size; }
    // Why the rest cannot be read, once it cannot.
    const std::optional<QString> &failure() const { return m_failure; }

Q_SIGNALS:
    // A piece is ready, or reading failed.
    void readable();

private:
    struct Source;
    struct Piece {
        QByteArray bytes;
        std::optional<QString> failure;
    };
    FileReader() = default;
    void readAhead();
    void pieceRead();
    qsizetype readyBytes() const;

    // The open file, touched only by the one read on its way.
    std::shared_ptr<Source> m_source;
    QFutureWatcher<Piece> m_reading;
    bool m_isReading = false;
    std::deque<QByteArray> m_ready;
    qsizetype m_frontOffset = 0; // what take() used of the first ready piece
    qint64 m_size = 0;
    qint64 m_requested = 0; // read, or being read
    qint64 m_taken = 0;
    std::optional<QString> m_failure;
};

} // namespace brevanto
