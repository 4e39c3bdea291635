#pragma once

#include <QIcon>

// The project's own icon, which every window of the three programs carries.
QIcon programIcon();

// Gives every window of the program the project's icon; called once at the start, after the
// application object is made.
void setProgramIcon();
