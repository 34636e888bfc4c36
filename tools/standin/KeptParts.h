#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace brevanto::standin {

// The pieces of the stand-in's data too large to write again with every change (a run's log of
// 100 MB, a file's bytes), each kept in a file of its own in the folder "parts" of the data
// folder. The main file names the pieces it holds. A piece is written when it is kept for the
// first time and again only when it changed, under a new name; the pieces the main file no longer
// names are removed once the main file that leaves them out has been written.
//
// A piece is told unchanged by the very value it was written from: the rooms keep their logs and
// bytes in Qt's shared containers, so what did not change since is still the same value, and the
// comparison ends at once.
class KeptParts {
public:
    // Pieces live in `folder`/parts; an empty folder keeps nothing (everything stays in the main
    // file).
    explicit KeptParts(QString folder = {});

    // What stands in the main file for `value`, the piece that `key` names (a key stays the same
    // for the same piece of data from one save to the next: a thread's log, a workspace file).
    // Small values stay in the main file as they are.
    QJsonValue keep(const QString &key, const QJsonArray &value);
    QJsonValue keep(const QString &key, const QByteArray &bytes);

    // What a saved `stored` value stands for: read from its piece, or the value itself.
    QJsonArray array(const QString &key, const QJsonValue &stored);
    QByteArray bytes(const QString &key, const QJsonValue &stored);

    // A save is about to name its pieces: any piece it does not keep is no longer needed.
    void beginSave();
    // The main file that names this save's pieces is written: the others go.
    void saveWritten();

private:
    struct Piece {
        QJsonArray array;
        QByteArray bytes;
        QString file;
        bool kept = false;
    };

    QString partsFolder() const;
    // Writes `contents` to a new piece file; empty when it could not be written.
    QString write(const QByteArray &contents, const char *suffix);
    QByteArray read(const QJsonValue &stored) const;
    static QJsonValue reference(const QString &file);

    QString m_folder;
    QHash<QString, Piece> m_pieces;
};

} // namespace brevanto::standin
