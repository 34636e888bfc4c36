/*
 * Delivers a file's bytes in order through a small queue that a worker fills. open checks the
 * path, reads the first piece and records the size; take empties the queue and calls readAhead,
 * which starts at most one further read; pieceRead queues its result, starts the next and signals.
 * Nothing beyond the first piece is read until take is first called. Queue and counters belong to
 * the reader's thread, while the later reads on the worker touch only the Source.
 */
#include "FileReader.h"

#include "Catalog.h"
#include "FileError.h"
#include "Worker.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

namespace brevanto {

struct FileReader::Source {
    explicit Source(const QString &path)
        : file(path)
    {
    }
    QFile file;

    // The next `length` bytes, or why they cannot be had. A file that ends before them has
    // shrunk since it was opened.
    Piece read(qsizetype length)
    {
        QByteArray bytes(length, Qt::Uninitialized);
        qsizetype got = 0;
        // One read may return less than asked, so it repeats until the piece is full; a length of
        // zero gives an empty piece without failure, as for an empty file.
        while (got < length) {
            const qint64 n = file.read(bytes.data() + got, length - got);
            if (n < 0)
                return {{}, file.errorString()};
            if (n == 0)
                return {{}, L("error_file_changed")};
            got += qsizetype(n);
        }
        return {std::move(bytes), std::nullopt};
    }
};

FileReader::~FileReader() = default;

QCoro::Task<std::shared_ptr<FileReader>> FileReader::open(QString path)
{
    struct Opened {
        std::shared_ptr<Source> source;
        qint64 size = 0;
        Piece first;
    };
    std::function<Opened()> opening = [path] {
        Opened opened;
        // Only a plain file: a folder reads as nothing, and a pipe or a device would hold the
        // worker for as long as nobody writes to it (its opening alone waits for a writer).
        const QFileInfo info(path);
        if (!info.exists()) {
            QFile missing(path);
            // This open is expected to fail and is made only for the system's error text.
            missing.open(QIODevice::ReadOnly);
            opened.first.failure = missing.errorString();
            return opened;
        }
        if (!info.isFile()) {
            opened.first.failure = L("error_file_not_plain");
            return opened;
        }
        auto source = std::make_shared<Source>(path);
        if (!source->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            opened.first.failure = source->file.errorString();
            return opened;
        }
        opened.size = source->file.size();
        opened.first = source->read(qsizetype(std::min<qint64>(pieceSize, opened.size)));
        opened.source = std::move(source);
        return opened;
    };
    Opened opened = co_await worker::compute(std::move(opening));
    if (opened.first.failure)
        throw FileError(*opened.first.failure);
    std::shared_ptr<FileReader> reader(new FileReader);
    reader->m_size = opened.size;
    // A file read whole in its first piece is closed at once.
    if (opened.first.bytes.size() < opened.size)
        reader->m_source = std::move(opened.source);
    reader->m_requested = opened.first.bytes.size();
    if (!opened.first.bytes.isEmpty())
        reader->m_ready.push_back(std::move(opened.first.bytes));
    connect(&reader->m_reading, &QFutureWatcherBase::finished, reader.get(), &FileReader::pieceRead);
    co_return reader;
}

std::shared_ptr<FileReader> FileReader::ofBytes(QByteArray bytes)
{
    std::shared_ptr<FileReader> reader(new FileReader);
    reader->m_size = bytes.size();
    reader->m_requested = bytes.size();
    if (!bytes.isEmpty())
        reader->m_ready.push_back(std::move(bytes));
    return reader;
}

QByteArray FileReader::head() const
{
    return m_taken == 0 && !m_ready.empty() ? m_ready.front() : QByteArray();
}

qsizetype FileReader::readyBytes() const
{
    // The used part of the front piece is subtracted first: with 300 bytes taken from pieces of
    // 1000 and 500, 1200 remain.
    qsizetype bytes = -m_frontOffset;
    for (const QByteArray &piece : m_ready)
        bytes += piece.size();
    return bytes;
}

qsizetype FileReader::take(char *into, qsizetype room)
{
    qsizetype given = 0;
    while (given < room && !m_ready.empty()) {
        const QByteArray &front = m_ready.front();
        const qsizetype n = std::min(room - given, front.size() - m_frontOffset);
        std::memcpy(into + given, front.constData() + m_frontOffset, size_t(n));
        given += n;
        m_frontOffset += n;
        if (m_frontOffset == front.size()) {
            m_ready.pop_front();
            m_frontOffset = 0;
        }
    }
    m_taken += given;
    readAhead();
    return given;
}

void FileReader::readAhead()
{
    if (m_isReading || m_failure || !m_source || m_requested >= m_size)
        return;
    const qsizetype length = qsizetype(std::min<qint64>(pieceSize, m_size - m_requested));
    // Waits until the whole next piece fits under the limit. For a 2.5 MiB file, taking 0.25 MiB
    // leaves 0.75 ready and starts the second piece; if nothing more is taken before it arrives,
    // 1.75 plus the last 0.5 is too much, and that read starts once another 0.25 is taken.
    if (readyBytes() + length > readyAtMost)
        return;
    m_requested += length;
    m_isReading = true;
    // The job holds its own share of the Source, so the file outlives a reader destroyed during
    // the read.
    m_reading.setFuture(QtConcurrent::run(&worker::pool(), [source = m_source, length] { return source->read(length); }));
}

void FileReader::pieceRead()
{
    // Cleared first, since readAhead below returns early while it is set.
    m_isReading = false;
    Piece piece = m_reading.result();
    if (piece.failure) {
        m_failure = std::move(piece.failure);
        // Pieces queued before the failure can still be taken; without a source no further read
        // starts.
        m_source.reset();
    } else {
        m_ready.push_back(std::move(piece.bytes));
        if (m_requested >= m_size)
            m_source.reset();
        readAhead();
    }
    Q_EMIT readable();
}

} // namespace brevanto
