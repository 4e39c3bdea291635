#pragma once

#include <QKeyEvent>
#include <QWidget>

// A window that sees keys before its controls: `filter` receives the key events of the window
// and of every widget it holds when this is called.
inline void InstallKeyPreview(QWidget *window, QObject *filter)
{
    window->installEventFilter(filter);
    for (QWidget *child : window->findChildren<QWidget *>())
        child->installEventFilter(filter);
}

// An Enter or Return key press (either key of the keyboard).
inline bool IsEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
