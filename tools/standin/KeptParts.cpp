/*
 * Moves large values out of the main data file into files of their own and leaves a small JSON
 * object naming the file in their place. A save runs beginSave(), then keep() for each piece, then
 * the writing of the main file, then saveWritten(), which deletes what no keep() claimed. Loading
 * goes through array() and bytes(), which also remember what they read, so an unchanged value
 * needs no new file. When a piece cannot be written, the value itself goes into the main file.
 */
#include "KeptParts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace brevanto::standin {

namespace {

// Below this a piece costs less in the main file than a file of its own.
constexpr qsizetype smallBytes = 16 * 1024;

const QString pieceField = QStringLiteral("part");

} // namespace

KeptParts::KeptParts(QString folder)
    : m_folder(std::move(folder))
{
}

QString KeptParts::partsFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("parts"));
}

QJsonValue KeptParts::reference(const QString &file)
{
    return QJsonObject{{pieceField, file}};
}

QString KeptParts::write(const QByteArray &contents, const char *suffix)
{
    if (!QDir().mkpath(partsFolder()))
        return {};
    // A fresh name leaves the file that the last main file names untouched until saveWritten(),
    // and QSaveFile puts the new one in place only at commit().
    const QString file = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(suffix);
    QSaveFile out(QDir(partsFolder()).filePath(file));
    if (!out.open(QIODevice::WriteOnly) || out.write(contents) != contents.size() || !out.commit())
        return {};
    return file;
}

// An array goes to a piece whatever its size unless it is empty; the limit in smallBytes is for
// bytes only.
QJsonValue KeptParts::keep(const QString &key, const QJsonArray &value)
{
    if (m_folder.isEmpty() || value.isEmpty())
        return value;
    Piece &piece = m_pieces[key];
    if (piece.file.isEmpty() || piece.array != value) {
        const QString file = write(QJsonDocument(value).toJson(QJsonDocument::Compact), ".json");
        if (file.isEmpty())
            return value;
        piece = Piece{value, {}, file};
    }
    piece.kept = true;
    return reference(piece.file);
}

QJsonValue KeptParts::keep(const QString &key, const QByteArray &bytes)
{
    // 16383 bytes stay in the main file as base64, 16384 go to a piece.
    if (m_folder.isEmpty() || bytes.size() < smallBytes)
        return QString::fromLatin1(bytes.toBase64());
    Piece &piece = m_pieces[key];
    if (piece.file.isEmpty() || !(piece.bytes.isSharedWith(bytes) || piece.bytes == bytes)) {
        const QString file = write(bytes, ".bin");
        if (file.isEmpty())
            return QString::fromLatin1(bytes.toBase64());
        piece = Piece{{}, bytes, file};
    }
    piece.kept = true;
    return reference(piece.file);
}

QByteArray KeptParts::read(const QJsonValue &stored) const
{
    const QString file = stored.toObject().value(pieceField).toString();
    // Only a name this stand-in gave: one component, inside the parts folder.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.')))
        return {};
    QFile in(QDir(partsFolder()).filePath(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

QJsonArray KeptParts::array(const QString &key, const QJsonValue &stored)
{
    // keep() leaves an array in place as a JSON array and bytes as a string, so an object here
    // means a reference.
    if (!stored.isObject())
        return stored.toArray();
    const QJsonArray value = QJsonDocument::fromJson(read(stored)).array();
    // Read as written: the next save keeps the same piece while the value stays as it is.
    m_pieces.insert(key, Piece{value, {}, stored.toObject().value(pieceField).toString()});
    return value;
}

QByteArray KeptParts::bytes(const QString &key, const QJsonValue &stored)
{
    if (!stored.isObject())
        return QByteArray::fromBase64(stored.toString().toLatin1());
    const QByteArray value = read(stored);
    m_pieces.insert(key, Piece{{}, value, stored.toObject().value(pieceField).toString()});
    return value;
}

void KeptParts::beginSave()
{
    for (Piece &piece : m_pieces)
        piece.kept = false;
}

void KeptParts::saveWritten()
{
    // Without a folder, partsFolder() would be a relative "parts", and the loop below would delete
    // files under the working directory.
    if (m_folder.isEmpty())
        return;
    QSet<QString> named;
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        if (it->kept) {
            named.insert(it->file);
            ++it;
        } else {
            it = m_pieces.erase(it);
        }
    }
    QDir parts(partsFolder());
    for (const QString &file : parts.entryList(QDir::Files)) {
        if (!named.contains(file))
            parts.remove(file);
    }
}

} // namespace brevanto::standin
