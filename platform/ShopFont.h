#pragma once

#include <QString>

// The font of the screens, the bills and the grid prints, in the simplified Chinese forms of
// its ideographs: the same font's Japanese forms draw some of them differently.
inline QString shopFontFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}
