/*
 * Draws one random byte per nonce character and maps it into a fixed alphabet; hashing is a
 * separate step the caller makes.
 */
#include "SignInNonce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace brevanto {

namespace {

// 10 digits, 25 upper-case letters (no W), 26 lower-case letters and "-._": exactly 64, so a
// byte modulo 64 picks each one equally often.
const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
// The minus one drops the terminating zero; 256 / 64 gives each character four byte values.
static_assert(sizeof(kAlphabet) - 1 == 64);

SignInNonce::RandomSource &randomSource()
{
    static SignInNonce::RandomSource source;
    return source;
}

std::optional<QByteArray> randomBytes(qsizetype count)
{
    if (const auto &source = randomSource())
        return source(count);
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

QString SignInNonce::randomNonceString(int length)
{
    Q_ASSERT(length > 0);
    const std::optional<QByteArray> bytes = randomBytes(length);
    // A source returning the wrong number of bytes counts as failed; the fallback ignores
    // `length`, giving 72 characters even for 32.
    if (!bytes || bytes->size() != length) {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    QString nonce;
    nonce.reserve(length);
    // Unsigned, since a negative char would index before the table: 0xFF reads as 255, and 255 %
    // 64 = 63 picks '_'.
    for (const char byte : *bytes)
        nonce.append(QLatin1Char(kAlphabet[static_cast<unsigned char>(byte) % 64]));
    return nonce;
}

QString SignInNonce::sha256(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SignInNonce::alphabet()
{
    return QString::fromLatin1(kAlphabet);
}

// Process-wide and without a lock: set it before other threads make nonces.
void SignInNonce::setRandomSource(RandomSource source)
{
    randomSource() = std::move(source);
}

} // namespace brevanto
