#pragma once

#include <QLineEdit>

// Every box that takes a password takes at most this many characters, the login and the lock
// screen as much as the boxes that set one: typed whole, a password reads the same in all of
// them, so the password set is the one that logs in.
constexpr int PasswordMaxLength = 20;

// `edit` as a password box: masked characters, at most PasswordMaxLength of them.
inline void MakePasswordBox(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(PasswordMaxLength);
}
