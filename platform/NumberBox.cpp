/*
 * Spin-box helpers that let a box keep a text that is not a value. KeepText steps in only while
 * the text fails the box's validation. It passes a focus-out straight to the inner line edit, so
 * the box never restores its last value, and it lets Enter go on to the window. Require refuses
 * such a box by throwing an AppException that carries the box's name. Before it throws, it gives
 * the box the focus.
 */
#include "platform/NumberBox.h"

#include "platform/AppException.h"
#include "platform/KeyPreview.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace ShownNumber {

namespace {

// False for an erased text, a lone sign or a number outside the range.
bool showsValue(const QAbstractSpinBox *box)
{
    return box->hasAcceptableInput();
}

// The text between the prefix and the suffix.
QString shownNumber(const QAbstractSpinBox *box)
{
    // cleanText drops the prefix and suffix; other boxes fall back to their whole trimmed text.
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box))
        return decimal->cleanText();
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return whole->cleanText();
    return box->text().trimmed();
}

QString rangeText(const QAbstractSpinBox *box)
{
    const QString between = QStringLiteral("%1与%2");
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        // The C locale always writes a point; the shortest form gives "0.5" and not "0.50".
        const QLocale c = QLocale::c();
        return between.arg(c.toString(decimal->minimum(), 'f', QLocale::FloatingPointShortest),
                           c.toString(decimal->maximum(), 'f', QLocale::FloatingPointShortest));
    }
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return between.arg(whole->minimum()).arg(whole->maximum());
    return {};
}

} // namespace

bool KeepText(QAbstractSpinBox *box, QEvent *event)
{
    if (showsValue(box))
        return false;
    if (event->type() == QEvent::FocusOut) {
        // The inner line edit still gets its focus-out, but the spin box's own handler, which
        // would put the old value back, is skipped.
        if (auto *line = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
            QCoreApplication::sendEvent(line, event);
        box->update();
        return true;
    }
    if (IsEnterKey(event)) {
        // An ignored key goes on to the parent, where the window can act on Enter.
        event->ignore();
        return true;
    }
    return false;
}

void Require(QAbstractSpinBox *box, const QString &name)
{
    if (showsValue(box))
        return;
    box->setFocus();
    const QString number = shownNumber(box);
    // No digit means nothing was entered: "" or "-" gives the empty message, while "5" in a box of
    // 1 to 3 gives the range message.
    const bool nothing = std::none_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
    const QString range = rangeText(box);
    if (nothing || range.isEmpty())
        throw AppException(name + QStringLiteral("不允许为空！"));
    throw AppException(name + QStringLiteral("必须在") + range + QStringLiteral("之间！"));
}

} // namespace ShownNumber
