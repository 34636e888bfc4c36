/*
 * Builds the text of a Linux desktop entry and puts it in the user's applications folder. install
 * compares the text from contents with the file already there and rewrites it only on a
 * difference, then asks xdg-mime to register the schemes. That comparison keeps repeated calls
 * cheap, but it also means an unchanged file skips the registration.
 */
#include "DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace brevanto {

namespace {
const QString kEntryName = QStringLiteral("brevanto.desktop");

// Desktop-entry Exec values quote an argument that holds spaces or specials.
QString quotedExec(const QString &path)
{
    static const QString specials = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : path)
        needsQuotes = needsQuotes || specials.contains(c);
    QString escaped;
    // Without specials only the percent sign is doubled, since Exec reads a single one as a field
    // code such as %u.
    if (!needsQuotes) {
        escaped = path;
        return escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    for (QChar c : path) {
        if (c == QLatin1Char('%')) {
            escaped += QStringLiteral("%%");
            continue;
        }
        // Two backslashes go before a quote, backtick or dollar sign because the entry is
        // unescaped twice, first as a string value and then as a quoted argument: a$b is written
        // "a\\$b".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

QString DesktopEntry::contents(const QString &executable, const QStringList &schemes)
{
    QStringList mimeTypes;
    for (const QString &scheme : schemes)
        mimeTypes << QStringLiteral("x-scheme-handler/") + scheme;
    // arg fills both places in one pass, so a %2 inside the path is not mistaken for a
    // placeholder; %u has no digit and stays.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brevanto\n"
                          "Comment=Give AI agents tasks and follow their work\n"
                          "Exec=%1 %u\n"
                          "Icon=brevanto\n"
                          "Terminal=false\n"
                          "Categories=Development;Utility;\n"
                          "MimeType=%2;\n"
                          "StartupWMClass=brevanto\n")
        .arg(quotedExec(executable), mimeTypes.join(QLatin1Char(';')));
}

bool DesktopEntry::install(const QString &executable, const QStringList &schemes)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString path = folder + QLatin1Char('/') + kEntryName;
    const QByteArray wanted = contents(executable, schemes).toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wanted)
        return true;
    existing.close();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(wanted) != wanted.size())
        return false;
    file.close();
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Registration is best effort: without xdg-mime, or when it cannot be started, the result is
    // still true.
    if (!xdgMime.isEmpty()) {
        QStringList arguments = {QStringLiteral("default"), kEntryName};
        for (const QString &scheme : schemes)
            arguments << QStringLiteral("x-scheme-handler/") + scheme;
        QProcess::startDetached(xdgMime, arguments);
    }
    return true;
}

} // namespace brevanto
