#pragma once

#include <QString>

namespace brevanto {

// A copy of a workspace file on this machine, handed to another application (a drag out, a
// download, the desktop's default application). Each copy gets a fresh sub-folder of the
// process's private temporary folder and its name is cut to one safe component, so no name from
// the service can reach another path or an existing file. The copy itself is written away from the
// main thread (FileWriter, for this application's reading), and appears there whole.
struct TempCopy {
    // The place of a copy: a fresh sub-folder and the safe name in it; nothing is at that name yet.
    static QString reserve(const QString &purpose, const QString &name);
    // Removes a copy with its sub-folder, on a worker. Failures are ignored.
    static void remove(const QString &path);

    // The place of a copy handed to an application that reads it in its own time (the desktop's
    // default application for an office document): in a fresh sub-folder of the app's own cache
    // folder (made private), kept until this application quits, whatever happens to the screen
    // that made it. Empty when the folder cannot be made.
    static QString reserveKept(const QString &name);
    // The folder that holds the kept copies.
    static QString keptDirectory();
    // Removes every kept copy; runs when the application quits.
    static void removeKept();
};

} // namespace brevanto
