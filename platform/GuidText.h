#pragma once

#include <QString>
#include <QUuid>

// A new row key: a GUID as 38-character text with braces, upper-case hexadecimal.
inline QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
