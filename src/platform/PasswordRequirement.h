#pragma once

#include <QList>
#include <QString>

namespace brevanto {

// One rule a new password must meet, and whether the typed password meets it.
struct PasswordRequirement {
    QString text;
    bool isMet = false;

    bool operator==(const PasswordRequirement &) const = default;

    // The five rules in the order they are shown. Characters are counted as a reader sees them
    // (an accented letter or an emoji is one), and case and digits follow Unicode, not ASCII.
    static QList<PasswordRequirement> evaluate(const QString &password);
    static bool allMet(const QString &password);
};

} // namespace brevanto
