// brevanto-standin: the hosted service's stand-in on loopback for a local trial.
//   brevanto-standin [--port N] [--project demo-brevanto]
// Prints "listening on http://127.0.0.1:<port>" once it accepts requests.
#include "RenderingScenario.h"
#include "StandinService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Loopback port (0 picks one)."), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("project"), QStringLiteral("The identity emulator's demo project."),
                      QStringLiteral("project"), QStringLiteral("demo-brevanto")});
    parser.addOption({QStringLiteral("reply"),
                      QStringLiteral("The reply a task gets: \"default\", or \"rendering\" for a web search, a deep "
                                     "research, a generated image and a document."),
                      QStringLiteral("reply"), QStringLiteral("default")});
    parser.process(app);

    brevanto::standin::StandinService service(parser.value(QStringLiteral("project")));
    const quint16 port = service.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("port")).toUShort());
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    if (parser.value(QStringLiteral("reply")) == QLatin1String("rendering")) {
        brevanto::standin::RenderingScenario::install(service, QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    std::printf("listening on http://127.0.0.1:%u\n", port);
    std::fflush(stdout);
    return app.exec();
}
