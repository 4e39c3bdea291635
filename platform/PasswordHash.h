#pragma once

#include <QString>

// Passwords of the users are kept as salted PBKDF2-HMAC-SHA256 hashes in a self-describing
// text: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
namespace PasswordHash {

// A fresh hash of `password` with a random salt.
QString make(const QString &password);

// True when `password` is the one `stored` was made from. An empty (or null) stored value
// stands for the empty password; a stored value of any other form matches nothing.
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
