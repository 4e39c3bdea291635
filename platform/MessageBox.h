#pragma once

#include <QMessageBox>

// Shows a message box as the programs show it, wide enough for its caption: a short text
// makes a box narrower than its caption, which the window manager then cuts ("提示 ...据库").
QMessageBox::StandardButton showMessageBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
