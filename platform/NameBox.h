#pragma once

#include <QLineEdit>

// A read-only box the program fills with a name (the name of a choice) shows it from its start,
// however long. A line edit keeps its cursor after the text it is given, so a name wider than
// the box showed only its last characters ("…总部").
inline void ShowFromStart(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { box->setCursorPosition(0); });
}
