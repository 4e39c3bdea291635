/*
 * Passwords are stored as salted PBKDF2-HMAC-SHA256 text and checked against it. make draws a
 * random salt, derives a 32-byte hash with derive and joins scheme, iteration count, base64 salt
 * and base64 hash with '$'. verify splits such a text, bounds what it asks for, derives again with
 * the stored salt, count and length, and compares the bytes in constant time. A failure inside
 * OpenSSL throws an AppException. Malformed stored text only makes verify return false.
 */
#include "platform/PasswordHash.h"

#include "platform/AppException.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 100000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Bounds on what a stored text may ask for, so a damaged row cannot stall the login.
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 10000000;

// The password is hashed as UTF-8; `length` bytes of output are asked for.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int length)
{
    const QByteArray secret = password.toUtf8();
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char *>(out.data()));
    if (ok != 1)
        throw AppException(QStringLiteral("密码加密失败！"));
    return out;
}

QByteArray fromBase64(const QString &text)
{
    // Text that is not base64 gives an empty array, which verify rejects.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

namespace PasswordHash {

QString make(const QString &password)
{
    // A fresh salt on each call makes the same password give a different text each time.
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        throw AppException(QStringLiteral("密码加密失败！"));
    const QByteArray hash = derive(password, salt, Iterations, HashBytes);
    // For example "pbkdf2-sha256$100000$" followed by 24 base64 characters of salt, '$' and 44 of
    // hash.
    return QStringList{Scheme, QString::number(Iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}.join(QLatin1Char('$'));
}

bool verify(const QString &password, const QString &stored)
{
    // No stored text matches only an empty password.
    if (stored.isEmpty())
        return password.isEmpty();
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The base64 alphabet has no '$', so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    const QByteArray salt = fromBase64(parts.at(2));
    const QByteArray expected = fromBase64(parts.at(3));
    // The stored hash's own length, 16 to 64 bytes, is derived again, so hashes of other lengths
    // still verify.
    if (salt.isEmpty() || expected.size() < 16 || expected.size() > 64)
        return false;
    const QByteArray actual = derive(password, salt, iterations, int(expected.size()));
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(expected.size())) == 0;
}

} // namespace PasswordHash
