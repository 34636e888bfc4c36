// brevanto-standin: the hosted service's stand-in on loopback for a local trial.
//   brevanto-standin [--port N] [--project demo-brevanto] [--data FOLDER] [--reply words|default|rendering] [--large-pictures]
// Prints "listening on http://127.0.0.1:<port>" once it accepts requests.
#include "FileRoutes.h"
#include "QuitOnSignals.h"
#include "RenderingScenario.h"
#include "StandinService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Asked to stop, the stand-in ends its loop and writes what changed last (in its destructor)
    // before it exits: a change it answered is never lost to the stop.
    const brevanto::standin::QuitOnSignals quit;
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Loopback port (0 picks one)."), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("project"), QStringLiteral("The identity emulator's demo project."),
                      QStringLiteral("project"), QStringLiteral("demo-brevanto")});
    parser.addOption({QStringLiteral("reply"),
                      QStringLiteral("The reply a task gets: \"words\" (the run its words pick, see the README), "
                                     "\"default\" (the short reply to every task), or \"rendering\" (a web search, "
                                     "a deep research, a generated image and a document, to every task)."),
                      QStringLiteral("reply"), QStringLiteral("words")});
    parser.addOption({QStringLiteral("data"),
                      QStringLiteral("Keeps threads, files, environments, agents and planned tasks in this folder "
                                     "from one run to the next."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("large-pictures"),
                      QStringLiteral("Adds a folder \"photos\" to every workspace: a 100-megapixel PNG, three "
                                     "48-megapixel phone photos, a portrait phone photo, 16-bit scans of 49 and "
                                     "121 megapixels and GIFs on huge canvases (made at start).")});
    // Prints the help or an option error and exits the process itself, so nothing below runs in
    // those cases.
    parser.process(app);
    if (parser.isSet(QStringLiteral("large-pictures")))
        brevanto::standin::FileRoutes::addLargePictures();

    // Declared after the application object and therefore destroyed before it, so the destructor's
    // last writes still have a QCoreApplication.
    brevanto::standin::StandinService service(parser.value(QStringLiteral("project")));
    const QString data = parser.value(QStringLiteral("data"));
    // Without --data the folder is empty and this step is skipped. It comes before listen(), so
    // the folder is in place before the first request; if it cannot be used, the program stops
    // with 1 instead of running without keeping anything.
    if (!data.isEmpty() && !service.keepDataIn(data)) {
        std::fprintf(stderr, "cannot keep data in %s\n", qPrintable(data));
        return 1;
    }
    // Port 0 lets the system choose, so only the returned port is the real one, and a returned 0
    // means failure. toUShort() also gives 0 for text that is no number up to 65535: "70000" picks
    // a free port, as the default does.
    const quint16 port = service.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("port")).toUShort());
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    const QString reply = parser.value(QStringLiteral("reply"));
    if (reply == QLatin1String("rendering"))
        brevanto::standin::RenderingScenario::install(service, QStringLiteral("http://127.0.0.1:%1").arg(port));
    else if (reply == QLatin1String("words"))
        service.setRunsByTaskWords(true);
    std::printf("listening on http://127.0.0.1:%u\n", port);
    // Output to a pipe is buffered in blocks, so without the flush a script waiting for this line
    // would not see it while exec() runs.
    std::fflush(stdout);
    return app.exec();
}
