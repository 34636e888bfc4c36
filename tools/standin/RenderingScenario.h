#pragma once

#include "StandinRoutes.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace brevanto::standin {

class StandinService;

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

    // The reply's steps one by one, for the runs a task's words pick: the web search (its start
    // and its results), the deep research, and an image generation writing `path` (under the
    // workspace).
    static QList<QJsonObject> searchSteps(const QString &imageBase);
    static QJsonObject researchStep();
    static QJsonObject imageStep(const QString &description, const QString &path);
    // A picture without text: a gradient with `bars` light bars.
    static QByteArray picture(QSize size, QColor from, QColor to, int bars);

    // Makes `service` answer tasks with this reply and serve the files and pictures it names;
    // `address` is the service's own origin.
    static void install(StandinService &service, const QString &address);
};

// The scenario's files: workspace downloads of the environment ("/v1/environments/<id>/files/
// download/<path>", each segment encoded) for the paths it knows, and its web pictures under
// "/images/<name>" without credentials. Anything else is left to the other modules.
class RenderingRoutes : public StandinRoutes {
public:
    Reply agentApi(const StandinRequest &request) override;
    Reply open(const StandinRequest &request) override;
};

} // namespace brevanto::standin
