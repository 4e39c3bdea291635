#pragma once

#include "support/ScriptedDialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

// A number box typed into and then erased as a person does it, in the focused box: Ctrl+A and
// the value, then Ctrl+A and Backspace.
inline void TypeThenErase(QAbstractSpinBox *box, const QString &typed)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

// While a message is up its box is the active window and holds the focus, as the real message
// box does: the window behind loses its focus.
inline void MessagesTakeTheFocus(ScriptedDialogs &dialogs)
{
    dialogs.whileShown([](const QString &) {
        QLineEdit messageBox;
        messageBox.show();
        QApplication::setActiveWindow(&messageBox);
        messageBox.setFocus();
        QCoreApplication::processEvents();
    });
}

// A window in front and active, so that its shortcuts work.
inline void BringToFront(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}
