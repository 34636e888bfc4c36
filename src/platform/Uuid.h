#pragma once

#include <QString>

#include <functional>

namespace brevanto {

// Identifiers this client makes itself: random version-4 UUIDs as 36 characters, upper-case
// hexadecimal in groups of 8-4-4-4-12.
class Uuid {
public:
    static QString make();

    // Tests replace the generator to get predictable identifiers; an empty function restores
    // the random one.
    static void setGenerator(std::function<QString()> generator);

    // Whether `text` has the canonical upper-case form.
    static bool isCanonical(const QString &text);
};

} // namespace brevanto
