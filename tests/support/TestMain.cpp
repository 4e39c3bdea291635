#include "frame/PosApplication.h"
#include "programs/ActionRegistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test program runs with the offscreen platform and configuration folders of its own.
int main(int argc, char **argv)
{
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The computer's settings too, so that no test reads or writes the real /etc/xdg.
    QTemporaryDir systemConfig;
    qputenv("POS_SYSTEM_CONFIG_DIR", systemConfig.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PosApplication app(argc, argv);
    registerActionOpeners();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
