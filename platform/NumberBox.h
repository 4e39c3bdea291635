#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>

class QAbstractSpinBox;
class QEvent;

// What every number box does on its spin box.
namespace ShownNumber {

// Qt's spin box puts its last value back into a text that is no value (erased, a lone sign)
// when it is left, also for a message box in front, and on Enter. Such a text stays; Enter
// then goes on to the window. True when `event` was taken care of.
bool KeepText(QAbstractSpinBox *box, QEvent *event);

// Refuses a box that shows no value: "<name>不允许为空！" when it shows nothing,
// "<name>必须在<minimum>与<maximum>之间！" for a number outside its range. The box gets the
// focus, so it is there to be filled.
void Require(QAbstractSpinBox *box, const QString &name);

} // namespace ShownNumber

// A number box holds what it shows. Qt's spin box keeps its last value while its text is
// erased, so a save stored a value the box no longer showed. This box keeps showing no value
// until something is typed or set, and reading its value refuses it by its name: a window
// creates the box with its name and reads the value where a step needs it.
template <class SpinBox>
class NamedNumberBox : public SpinBox
{
public:
    explicit NamedNumberBox(const QString &name, QWidget *parent = nullptr) : SpinBox(parent), m_name(name) {}

    const QString &name() const { return m_name; }

    // The value shown; a box that shows none refuses (ShownNumber::Require).
    auto value()
    {
        ShownNumber::Require(this, m_name);
        return SpinBox::value();
    }

protected:
    bool event(QEvent *event) override { return ShownNumber::KeepText(this, event) || SpinBox::event(event); }

private:
    QString m_name;
};

using NumberBox = NamedNumberBox<QDoubleSpinBox>;
using WholeNumberBox = NamedNumberBox<QSpinBox>;
