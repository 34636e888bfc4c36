#include "TestProcess.h"

#include "platform/Keychain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace brevanto::test {

namespace {

QString program()
{
#if defined(__GLIBC__)
    return QString::fromLocal8Bit(program_invocation_short_name);
#else
    return QString::fromLocal8Bit(getprogname());
#endif
}

// A project id as the identity service spells them: lower-case letters, digits and hyphens.
QString projectId()
{
    QString name;
    for (const QChar c : program().toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    // The emulator tells a project of a process that ended by the process id at the end.
    return QStringLiteral("demo-") + name.left(40) + QLatin1Char('-') + QString::number(::getpid());
}

void setVariable(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}

QString madeFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Made once, before main(): everything a test could reach for goes to the process's own.
struct Owned {
    QString tag = program() + QLatin1Char('-') + QString::number(::getpid());
    IdentityOptions identity;
    std::unique_ptr<QTemporaryDir> folder;

    Owned()
    {
        identity.projectId = projectId();
        // The emulator takes a test project's API key for the project's name.
        identity.apiKey = identity.projectId;
        identity.bundleId = QStringLiteral("Falkreth.brevanto");
        identity.googleAppId = QStringLiteral("1:000000000000:ios:0000000000000000");

        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brevanto-test-") + tag
                                                 + QStringLiteral("-XXXXXX"));
        if (!folder->isValid())
            qFatal("The test process cannot make its own folder under %s: %s", qPrintable(QDir::tempPath()),
                   qPrintable(folder->errorString()));
        const QString root = folder->path();

        const QString resources = madeFolder(root + QStringLiteral("/resources"));
        QFile plist(resources + QStringLiteral("/GoogleService-Info.plist"));
        const QByteArray text = QStringLiteral(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "\t<key>API_KEY</key>\n\t<string>%1</string>\n"
                                    "\t<key>PROJECT_ID</key>\n\t<string>%2</string>\n"
                                    "\t<key>BUNDLE_ID</key>\n\t<string>%3</string>\n"
                                    "\t<key>GOOGLE_APP_ID</key>\n\t<string>%4</string>\n"
                                    "</dict>\n</plist>\n")
                                    .arg(identity.apiKey, identity.projectId, identity.bundleId, identity.googleAppId)
                                    .toUtf8();
        if (!plist.open(QIODevice::WriteOnly) || plist.write(text) != text.size())
            qFatal("The test process cannot write its identity configuration to %s", qPrintable(plist.fileName()));
        plist.close();
        setVariable("BREVANTO_RESOURCES_DIR", resources);

        setVariable("BREVANTO_DATA_ROOT", madeFolder(root + QStringLiteral("/data")));
        // The session bus may be found through the runtime folder; it stays the one it was.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !runtime.isEmpty()
            && QFile::exists(runtime + QStringLiteral("/bus")))
            setVariable("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"));
        // The application's instance socket lives in the runtime folder: a window of another test
        // would otherwise take this one's launches and links.
        setVariable("XDG_RUNTIME_DIR", madeFolder(root + QStringLiteral("/runtime")));
        // The desktop entry and the scheme's handler the application registers at start.
        setVariable("XDG_DATA_HOME", madeFolder(root + QStringLiteral("/data-home")));
        setVariable("XDG_CONFIG_HOME", madeFolder(root + QStringLiteral("/config-home")));

        Keychain::setServiceSuffixForTesting(QLatin1Char('.') + tag);
    }
};

Owned &owned()
{
    static Owned process;
    return process;
}

// Before main(): a test's first line may already reach for any of it.
[[maybe_unused]] const bool claimed = (owned(), true);

} // namespace

QString TestProcess::tag()
{
    return owned().tag;
}

IdentityOptions TestProcess::identityOptions()
{
    return owned().identity;
}

QString TestProcess::folder()
{
    return owned().folder->path();
}

} // namespace brevanto::test
