#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace brevanto::standin {

// A reply that exercises the work log's rich boxes: a web search with its results, a deep
// research that reports as it goes, a generated image and a written document; and the workspace
// files those steps name, so the client's downloads find them.
class RenderingScenario {
public:
    // The streamed events. `imageBase` is where the search results' pictures are served
    // (the stand-in's own address serves them under /images/).
    static QList<QJsonObject> reply(const QString &imageBase);
    // Workspace path (without "/workspace/") -> bytes.
    static QHash<QString, QByteArray> workspace();
    // Pictures served under /images/<name> for the search results.
    static QByteArray webImage(const QString &name);
};

} // namespace brevanto::standin
