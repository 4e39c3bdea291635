#pragma once

#include "platform/Recordset.h"

// Window messages of the document windows, numbered as the windows hand them out.
constexpr int WM_USER = 0x0400;
constexpr int WM_MATERIALCHANGED = WM_USER + 1;
constexpr int WM_RECALCCHECK = WM_USER + 2;
constexpr int WM_RECALCAMOUNT = WM_USER + 4;

// The document window that opened the material picker, as the picker sees it (in place of the
// window handle and the message it sends back). For each material the user adds, the picker
// saves its own pending changes, appends a line with Material_No and Qty 1 to Lines(), hands
// the material over with MaterialPicked() and then calls SendMessage() with the number it was
// handed; the host has completed the line when SendMessage() returns.
class MaterialPickerHost
{
public:
    virtual ~MaterialPickerHost() = default;

    virtual Recordset *Lines() = 0;                 // the host's line set (qryDetail)
    // Takes the material (just saved in the picker) into the host's material list as the host's
    // own statement would read it, so a new or changed material is found without re-reading
    // the whole list.
    virtual void MaterialPicked(const QString &materialId) = 0;
    virtual void SendMessage(int message) = 0;      // handled before it returns
};
