#include "FileWriter.h"

#include "FileError.h"
#include "Worker.h"

#include <QFile>
#include <QSaveFile>
#include <QThreadPool>

#include <optional>

namespace brevanto {

namespace {

// The piece a copy reads and writes at a time.
constexpr qsizetype copyPiece = 1024 * 1024;

} // namespace

// The file being written, touched only by the one job on its way.
struct FileWriter::Target {
    Target(const QString &path, Reader reader)
        : file(path)
        , reader(reader)
    {
    }
    QSaveFile file;
    Reader reader;
    bool opened = false;
    bool committed = false;

    // What went wrong, if anything.
    std::optional<QString> write(QByteArrayView piece)
    {
        if (!opened) {
            if (!file.open(QIODevice::WriteOnly))
                return file.errorString();
            opened = true;
            // Applies to the file beside the place, which becomes the file.
            if (reader == Reader::application)
                file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!piece.isEmpty() && file.write(piece.data(), piece.size()) != piece.size()) {
            const QString why = file.errorString();
            file.cancelWriting();
            return why;
        }
        return std::nullopt;
    }

    std::optional<QString> commit()
    {
        if (std::optional<QString> failed = write({}))
            return failed;
        if (!file.commit())
            return file.errorString();
        committed = true;
        return std::nullopt;
    }
};

namespace {

// What a job on a worker says went wrong, if anything. Jobs are held in named locals: GCC 12
// destroys a temporary of a co_await expression twice (a closure's captures with it).
using Job = std::function<std::optional<QString>()>;

// Runs `job` on a worker and throws what it says went wrong as a FileError.
QCoro::Task<> onWorker(Job job)
{
    auto failure = std::make_shared<std::optional<QString>>();
    std::function<void()> work = [failure, job = std::move(job)] { *failure = job(); };
    co_await worker::run(std::move(work));
    if (*failure)
        throw FileError(**failure);
}

} // namespace

FileWriter::FileWriter(QString path, Reader reader)
    : m_path(std::move(path))
    , m_target(std::make_shared<Target>(m_path, reader))
{
}

FileWriter::~FileWriter()
{
    // An unfinished file goes with its target: removing a large one is work for a worker too.
    if (!m_target->committed)
        worker::pool().start([target = std::move(m_target)]() mutable { target.reset(); });
}

QCoro::Task<> FileWriter::write(QByteArray piece)
{
    Job job = [target = m_target, piece = std::move(piece)] { return target->write(piece); };
    co_await onWorker(std::move(job));
}

QCoro::Task<> FileWriter::commit()
{
    Job job = [target = m_target] { return target->commit(); };
    co_await onWorker(std::move(job));
}

QCoro::Task<> FileWriter::writeWhole(QString path, Reader reader, QByteArray bytes)
{
    FileWriter writer(std::move(path), reader);
    Job job = [target = writer.m_target, bytes = std::move(bytes)] {
        if (std::optional<QString> failed = target->write(bytes))
            return failed;
        return target->commit();
    };
    co_await onWorker(std::move(job));
}

QCoro::Task<> FileWriter::copy(QString from, QString to, Reader reader,
                               std::function<void(qint64 done, qint64 total)> progress)
{
    auto source = std::make_shared<QFile>(from);
    auto size = std::make_shared<qint64>(0);
    Job opening = [source, size]() -> std::optional<QString> {
        if (!source->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return source->errorString();
        *size = source->size();
        return std::nullopt;
    };
    co_await onWorker(std::move(opening));
    FileWriter writer(std::move(to), reader);
    qint64 done = 0;
    for (;;) {
        auto read = std::make_shared<qint64>(0);
        Job copying = [source, target = writer.m_target, read]() -> std::optional<QString> {
            QByteArray piece(copyPiece, Qt::Uninitialized);
            *read = source->read(piece.data(), piece.size());
            if (*read < 0)
                return source->errorString();
            return target->write(QByteArrayView(piece).first(qsizetype(*read)));
        };
        co_await onWorker(std::move(copying));
        if (*read == 0)
            break;
        done += *read;
        if (progress)
            progress(done, std::max(done, *size));
    }
    co_await writer.commit();
}

} // namespace brevanto
