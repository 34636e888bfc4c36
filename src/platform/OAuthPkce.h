#pragma once

#include <QString>

namespace brevanto {

// Proof key for an authorization-code sign-in of an app that cannot keep a secret: the browser
// carries only the challenge, and the code it brings back is worth nothing without the verifier
// that stays in this process.
struct OAuthPkce {
    QString codeVerifier;
    QString codeChallenge; // S256: base64url of the verifier's SHA-256, without padding

    static OAuthPkce make();
    static QString challengeFor(const QString &codeVerifier);
};

// A fresh random `state` value for one authorization request (base64url, 32 bytes of entropy).
QString makeOAuthState();

} // namespace brevanto
