#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QTest>
#include <gtest/gtest.h>

// A number or date box emptied as a person does it, in the focused box: Ctrl+A and Backspace.
inline void EraseBox(QAbstractSpinBox *box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

// A number box typed into and then erased: Ctrl+A and the value, then Ctrl+A and Backspace.
inline void TypeThenErase(QAbstractSpinBox *box, const QString &typed)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, typed);
    EraseBox(box);
}

// A date typed into the focused box as its digits, year first.
inline void TypeDate(QAbstractSpinBox *box, const QDate &date)
{
    QTest::keyClicks(box, date.toString(QStringLiteral("yyyyMMdd")));
}

// The entry `target` of a list chosen as a person does: the arrow keys move to it.
inline void ChooseByKeys(QComboBox *box, int target)
{
    if (target < 0) {
        ADD_FAILURE() << "the entry is not in the list";
        return;
    }
    box->setFocus();
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// A window in front and active, so that its shortcuts work.
inline void BringToFront(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}
