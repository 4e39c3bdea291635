#include "platform/DateBox.h"

#include "platform/AppException.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

DateBox::DateBox(const QString &name, QWidget *parent, Empty empty)
    : QDateEdit(parent), m_refusal(name + QStringLiteral("不允许为空！")), m_empty(empty)
{
    setDisplayFormat(QStringLiteral("yyyy-M-d"));
    setCalendarPopup(true);
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
    calendarWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { emit valueChanged(date == minimumDate() ? QDate() : date); });
}

QDate DateBox::value()
{
    // A date half typed is read as the box reads it when it is left.
    if (!hasAcceptableInput())
        interpretText();
    if (!isEmpty())
        return date();
    if (m_empty == Empty::Allowed)
        return {};
    setFocus();
    throw AppException(m_refusal);
}

void DateBox::setValue(const QDate &date)
{
    setDate(date.isNull() ? minimumDate() : date);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (isEmpty() && !isReadOnly() && !text.isEmpty() && text.at(0).isDigit()) {
        setDate(QDate::currentDate());
        setSelectedSection(YearSection);
    }
    QDateEdit::keyPressEvent(event);
    if (lineEdit()->text().isEmpty())
        setDate(minimumDate());
}

// Stepping from nothing shows today.
void DateBox::stepBy(int steps)
{
    if (isEmpty())
        setDate(QDate::currentDate());
    else
        QDateEdit::stepBy(steps);
}

// Tab and Shift+Tab leave an empty box: it has no part of a date to move to.
bool DateBox::focusNextPrevChild(bool next)
{
    return isEmpty() ? QWidget::focusNextPrevChild(next) : QDateEdit::focusNextPrevChild(next);
}

// The calendar of an empty box opens on today, choosing nothing until a day is picked.
bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QSignalBlocker quiet(calendarWidget());
        calendarWidget()->setSelectedDate(QDate::currentDate());
    }
    return QDateEdit::eventFilter(watched, event);
}
