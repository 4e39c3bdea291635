#pragma once

class QAbstractItemView;
class QWidget;

// A value typed into a cell belongs to its row from the first keystroke. Every step of a
// window (its actions, its close) first stores what is still open in a cell editor, so that
// a shortcut, a button that takes no focus or a close never drops what was typed.
namespace TypedInput {

// Stores the open cell editor of every view inside `window`. False when storing failed (a
// refused value, a look-up that could not run): the failure has been shown, the editor stays
// open with what was typed, and the step must stop.
bool Store(QWidget *window);

// The same for one view.
bool StoreView(QAbstractItemView *view);

} // namespace TypedInput
