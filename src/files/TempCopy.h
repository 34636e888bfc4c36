#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brevanto {

// A copy of a workspace file on this machine, handed to another application (a drag out, a
// download, the desktop's default application). Each copy gets a fresh sub-folder of the
// process's private temporary folder, its name is cut to one safe component, and the file is
// created exclusively, so no name from the service can reach another path or an existing file.
struct TempCopy {
    // The absolute path of the new file, or nullopt with `error` set.
    static std::optional<QString> write(const QString &purpose, const QString &name, const QByteArray &bytes,
                                        QString *error = nullptr);
    // The place of a copy written later: a fresh sub-folder and the safe name in it; nothing is
    // created at that name yet.
    static QString reserve(const QString &purpose, const QString &name);
    // Writes a reserved copy whole: beside its place first, then renamed into it, so a reader
    // finds either no file or every byte. Returns false with `error` set.
    static bool fill(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Removes a copy written by write(), with its sub-folder. Failures are ignored.
    static void remove(const QString &path);

    // A copy handed to an application that reads it in its own time (the desktop's default
    // application for an office document): written the same way, mode 0600, but in the app's
    // own cache folder, and kept until this application quits, whatever happens to the screen
    // that made it.
    static std::optional<QString> writeKept(const QString &name, const QByteArray &bytes, QString *error = nullptr);
    // The folder that holds the kept copies.
    static QString keptDirectory();
    // Removes every kept copy; runs when the application quits.
    static void removeKept();
};

} // namespace brevanto
