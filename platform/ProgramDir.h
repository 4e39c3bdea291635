#pragma once

#include <QString>

// The program folder, with its trailing separator: the folder of the running executable, or
// the folder named by the environment variable POS_PROGRAM_DIR when it is set (tests use it).
// Report styles and the help file lie there.
QString programDir();
