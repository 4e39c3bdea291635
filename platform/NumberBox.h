#pragma once

class QAbstractSpinBox;
class QString;

// A number box (spin box) holds what it shows. Qt's spin box keeps its last value while its
// text is erased, and shows that value again when the box is left or Enter is pressed in it,
// so a save stored a value the box no longer showed. A box that shows no value keeps showing
// none until something is typed or set, and each step that needs the value refuses it by name.
namespace NumberBox {

// A text that is no value (erased, a lone sign) stays in `box` when the box is left, also for
// a message box in front, or when Enter is pressed in it (the window still sees the key).
void KeepShown(QAbstractSpinBox *box);

// False while the box shows no value of its range.
bool ShowsValue(const QAbstractSpinBox *box);

// Refuses a box that shows no value: "<name>不允许为空！" when it shows nothing,
// "<name>必须在<minimum>与<maximum>之间！" for a number outside its range. The box gets the
// focus, so it is there to be filled.
void Require(QAbstractSpinBox *box, const QString &name);

} // namespace NumberBox
