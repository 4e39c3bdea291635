#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAbstractItemView;

// A value typed into a cell belongs to its row from the first keystroke. Every step of a
// window (its actions, its close) first stores what is still open in a cell editor, so that
// a shortcut, a button that takes no focus or a close never drops what was typed.
namespace TypedInput {

// Stores the open cell editor of every view inside `window`. False when storing failed (a
// refused value, a look-up that could not run): the failure has been shown, the editor stays
// open with what was typed, and the step must stop.
bool Store(QWidget *window);

// A choice in `field` starts a step of `window` on its own (a level re-prices the lines), so the
// step never meets an open cell: a click, key or wheel that would choose in the field goes
// nowhere unless what is typed in the window's cells is stored first. A value refused as its cell
// was left for the field, and left as it was, is not tried again, its refusal having been shown:
// its editor gets the focus back.
void StoreBeforeChoice(QWidget *window, QWidget *field);

// The same for one view.
bool StoreView(QAbstractItemView *view);

// The same for one editor of `view`, wherever the view's current cell stands.
bool StoreEditor(QAbstractItemView *view, QWidget *editor);

// What an editor holds as typed (its user property), taken before the editor is stored: a
// refusal may put the row back, which the view hands on to the open editor.
class Typed
{
public:
    Typed() = default;
    explicit Typed(QWidget *editor);

    QWidget *editor() const { return m_editor; }
    // The editor is still open and holds this value.
    bool isHeld() const;
    // After a refusal: gives the value back to the editor and notes it as refused until it is
    // changed (StoreBeforeChoice); a line edit given it back counts it as typed (setting a text
    // clears the flag that tells whether the user changed it).
    void giveBack() const;

private:
    QPointer<QWidget> m_editor;
    QByteArray m_property;
    QVariant m_value;
};

} // namespace TypedInput
