#pragma once

#include <QDate>
#include <QDateEdit>
#include <QString>
#include <QVariant>

// A date box holds what it shows. Qt's date box keeps its last date while its text is erased,
// so a save stored a date the box no longer showed. This box, erased (select all and
// Backspace) or set to a null date, shows nothing and holds no date: its earliest date stands
// for none. A digit typed into it starts from today's date, and its calendar opens on today.
// Reading the date of a box that must hold one while it shows none refuses by its name; a
// window creates the box with its name and reads the date where a step needs it.
class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    enum class Empty { Refused, Allowed };

    // Empty at first; shows the short date format (yyyy-M-d) and opens a calendar.
    explicit DateBox(const QString &name, QWidget *parent = nullptr, Empty empty = Empty::Refused);

    // The refusal of an empty box, when it is not "<name>不允许为空！".
    void setRefusal(const QString &text) { m_refusal = text; }
    const QString &refusal() const { return m_refusal; }

    // The date shown; null when the box shows none and may be empty. A box that must hold a
    // date and shows none gets the focus and raises its refusal.
    QDate value();
    // Shows `date`; a null date empties the box.
    void setValue(const QDate &date);
    bool isEmpty() const { return date() == minimumDate(); }

    // What a field holds for `date`: null for no date.
    static QVariant FieldValue(const QDate &date) { return date.isNull() ? QVariant() : QVariant(date); }

signals:
    // What the box shows changed: the date, or a null date when it shows none.
    void valueChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void stepBy(int steps) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_refusal;
    Empty m_empty;
};
