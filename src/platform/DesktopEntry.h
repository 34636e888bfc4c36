#pragma once

#include <QString>
#include <QStringList>

namespace brevanto {

// The desktop entry through which the desktop starts the application and hands it "brevanto:" links
// (and the sign-in answers that come back on a URL scheme of their own).
class DesktopEntry {
public:
    // The entry's text for the program at `executable`, handling the given URL schemes.
    static QString contents(const QString &executable, const QStringList &schemes);
    // Writes the entry into the user's applications folder when it is missing or differs, and
    // makes it the handler of the schemes. True when the entry is in place.
    static bool install(const QString &executable, const QStringList &schemes);
};

} // namespace brevanto
