/*
 * Makes the random values of a sign-in: the verifier, the challenge derived from it, and a
 * separate `state`. Both random ones come from the system's generator.
 */
#include "OAuthPkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace brevanto {

namespace {

// Three bytes become four characters, and the padding is dropped, so the result can stand in a URL
// query without escaping.
QString randomBase64Url(qsizetype byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

OAuthPkce OAuthPkce::make()
{
    // 32 bytes give a 43-character verifier, the shortest the standard allows, from the
    // unreserved characters only.
    OAuthPkce pkce;
    pkce.codeVerifier = randomBase64Url(32);
    pkce.codeChallenge = challengeFor(pkce.codeVerifier);
    return pkce;
}

QString OAuthPkce::challengeFor(const QString &codeVerifier)
{
    // The hash runs over the verifier's characters, not over the 32 random bytes they encode.
    const QByteArray digest =
        QCryptographicHash::hash(codeVerifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString makeOAuthState()
{
    return randomBase64Url(32);
}

} // namespace brevanto
