#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The one-time value that ties an Apple answer to the request that asked for it: Apple sees only
// its SHA-256, the identity service gets the raw value and compares the two.
class SignInNonce {
public:
    // `length` characters from a 64-character alphabet, one random byte each (taken modulo 64,
    // so every character is equally likely). When the random source fails, two UUID texts
    // joined without separator (72 characters) stand in.
    static QString randomNonceString(int length = 32);

    // Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes (64 characters).
    static QString sha256(const QString &text);

    // The characters a nonce is made of, in index order.
    static QString alphabet();

    // Secure random bytes, or nullopt when the source cannot give them. Tests replace it; an
    // empty function restores the system's generator.
    using RandomSource = std::function<std::optional<QByteArray>(qsizetype count)>;
    static void setRandomSource(RandomSource source);
};

} // namespace brevanto
