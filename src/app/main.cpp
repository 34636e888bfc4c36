#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationName(QStringLiteral("Falkreth"));

    QLabel window(QStringLiteral("Brevanto"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(960, 640);
    window.show();
    return app.exec();
}
