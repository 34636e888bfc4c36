#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace brevanto {

// A file of this machine written away from the main thread, piece by piece as the pieces come (a
// download as it arrives), that appears at its place whole or not at all: the pieces go to a file
// beside it, which takes the place when the last piece is in. A file that was there stays as it
// was until then, and stays for good when the writing fails or is given up. Lives on the main
// thread; one piece is written at a time.
class FileWriter {
public:
    // Who may read the file: a private copy of this application (mode 0600, as every copy of
    // outside content it keeps), or a file the person saves for themselves (their usual mode,
    // or the mode of the file it replaces).
    enum class Reader { application, person };

    FileWriter(QString path, Reader reader);
    // What was written and not committed is removed, on a worker.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    const QString &path() const { return m_path; }
    // Appends `piece`; the first write creates the file beside the place. Throws FileError.
    QCoro::Task<> write(QByteArray piece);
    // Puts the file in its place. Throws FileError; nothing is left beside the place then.
    QCoro::Task<> commit();

    // Writes `bytes` to `path` as one file, in pieces, on a worker. Throws FileError.
    static QCoro::Task<> writeWhole(QString path, Reader reader, QByteArray bytes);
    // Copies the file at `from` to `to` in pieces on a worker, telling `progress` the bytes copied
    // and the whole size after each piece. Throws FileError.
    static QCoro::Task<> copy(QString from, QString to, Reader reader,
                              std::function<void(qint64 done, qint64 total)> progress = {});

private:
    struct Target;
    QString m_path;
    std::shared_ptr<Target> m_target;
};

} // namespace brevanto
