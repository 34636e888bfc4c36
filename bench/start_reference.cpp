// The reference for the start-up benchmark: a bare Qt Widgets program that shows one label and
// reports like the application does once its window has painted.
#include "platform/FirstFrameProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    brevanto::FirstFrameProbe probe;
    app.installEventFilter(&probe);
    QLabel label(QStringLiteral("Hello"));
    label.resize(1200, 800);
    label.show();
    return app.exec();
}
