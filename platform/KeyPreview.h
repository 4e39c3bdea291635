#pragma once

#include <QWidget>

// A window that sees keys before its controls: `filter` receives the key events of the window
// and of every widget it holds when this is called.
inline void InstallKeyPreview(QWidget *window, QObject *filter)
{
    window->installEventFilter(filter);
    for (QWidget *child : window->findChildren<QWidget *>())
        child->installEventFilter(filter);
}
