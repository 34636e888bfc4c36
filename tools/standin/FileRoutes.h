#pragma once

#include "StandinRoutes.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class QHttpServerRequest;

namespace brevanto::standin {

// The workspace files of the stand-in: one in-memory folder tree per signed-in user and
// environment, filled with a few sample files on first use, answering the agent API's file
// routes (list, download, upload, mkdir, move, delete).
class FileRoutes : public StandinRoutes {
public:
    Reply agentApi(const StandinRequest &request) override;
    QString storeName() const override { return QStringLiteral("files"); }
    QJsonObject save(KeptParts &parts) const override;
    void restore(const QJsonObject &saved, KeptParts &parts) override;

    // Writes a file into `owner`'s workspace of `environmentId`, its folders made as needed: what
    // a scripted run leaves behind.
    void write(const QString &owner, const QString &environmentId, const QString &path, const QByteArray &bytes);

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    // `segments` follow "/v1/environments/<id>/files"; `owner` names whose workspace it is.
    Answer route(const QHttpServerRequest &request, const QString &owner, const QString &environmentId,
                 const QStringList &segments);

    // The sample files a new workspace starts with, by path ("" for folders).
    static QMap<QString, QByteArray> sampleFiles();
    // Adds a folder "photos" to the samples of every workspace made from now on: a 100-megapixel
    // PNG, three 48-megapixel phone photos, a portrait phone photo stored on its side with its
    // orientation tag, a scanner's PNGs of 16 bits a channel (49 and 121 megapixels) and GIFs of
    // one pixel on canvases of 5000 and 15000 pixels a side, all made at the call (several
    // seconds), for a trial of how pictures open.
    static void addLargePictures();
    // A small PDF of one line of text a page.
    static QByteArray pdfOf(const QStringList &pages);

private:
    struct Entry {
        bool folder = false;
        QByteArray data;
        QString modified;
        // Made by the stand-in at start (the big files), never saved.
        bool generated = false;
    };
    using Tree = QMap<QString, Entry>; // path -> entry; folders included

    Tree &tree(const QString &owner, const QString &environmentId);
    static void addBigFiles(Tree &tree);
    Answer list(const Tree &tree, const QString &environmentId, const QString &folder, int depth) const;
    static Answer upload(Tree &tree, const QHttpServerRequest &request);
    static void makeParents(Tree &tree, const QString &path);

    QHash<QString, Tree> m_trees;
};

} // namespace brevanto::standin
