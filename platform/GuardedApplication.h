#pragma once

#include <QApplication>

// The application object of every program: no exception ever crosses Qt's event loop; an error
// raised by a handler goes to the application's error box (UiHooks) and the action ends.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
