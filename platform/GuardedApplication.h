#pragma once

#include <QApplication>

// The application object of every program: no exception ever crosses Qt's event loop; an error
// raised by a handler goes to the application's error box (UiHooks) and the action ends.
// Its windows show the shop's font, at the desktop's size.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
