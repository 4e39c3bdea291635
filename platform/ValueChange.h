#pragma once

#include <QVariant>

// Whether a value typed over what a field holds changes it. The value held is no change, and an
// empty text is none to an empty field either: null and "" are one and the same to a person.
// Every step that asks whether something was typed (a cell stored, a line's own steps) asks here.
inline bool IsChange(const QVariant &held, const QVariant &typed)
{
    const auto empty = [](const QVariant &v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    return held != typed && !(empty(held) && empty(typed));
}
