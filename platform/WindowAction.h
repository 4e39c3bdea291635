#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

#include "platform/TypedInput.h"

#include <functional>
#include <type_traits>

// An action of a window: its caption and shortcut, added to the window so the shortcut works
// while the window (or, for Qt::WindowShortcut, any of its children) has the focus. What is still
// typed in a cell of the window is stored before the action runs; the action does not run when
// storing it failed.
template <class Window, class Handler>
QAction *MakeWindowAction(Window *window, const QString &caption, const QString &shortcut, Handler handler,
                          Qt::ShortcutContext context = Qt::WidgetWithChildrenShortcut)
{
    auto *action = new QAction(caption, window);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setShortcutContext(context);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window, [window, handler] {
        if (!TypedInput::Store(window))
            return;
        if constexpr (std::is_member_function_pointer_v<Handler>)
            std::invoke(handler, window);
        else
            std::invoke(handler);
    });
    return action;
}

// A push button that runs `action`. Buttons of grid windows leave the focus in the grid.
inline QPushButton *ActionButton(QAction *action, bool takesFocus = false)
{
    auto *button = new QPushButton(action->text());
    button->setAutoDefault(false);
    if (!takesFocus)
        button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}
