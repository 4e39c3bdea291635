#pragma once

#include <QFileDialog>

// Qt's own file dialog, with its dates and sizes written in the programs' locale (Chinese):
// Qt's file list writes them in the computer's (LANG), e.g. "13 Dec 2026 22:14:49".
// Returns the chosen path, empty when cancelled.
QString runFileDialog(QWidget *owner, QFileDialog::AcceptMode mode, const QString &caption, const QString &directory,
                      const QString &filter, QFileDialog::Options options = {});
