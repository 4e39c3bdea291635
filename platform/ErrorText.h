#pragma once

#include <QString>

// The database client and its tools speak English. A shop worker is told in Chinese what
// failed (server not found, server not running, login refused, file not writable, rights
// missing ...); the tool's own words follow on the next lines as the detail, one trimmed line
// each. A text of no known cause, or one already explained, comes back only tidied.
namespace ErrorText {

QString explained(const QString &toolText);

} // namespace ErrorText
