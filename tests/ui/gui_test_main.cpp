// The main of every window test: Qt's application object as the program makes
// it, on the offscreen platform unless told otherwise (test discovery runs
// the binary without the tests' environment), with a configuration folder of
// its own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include "ui/guarded_application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // What the program keeps between runs (the recent workspaces) goes to a
    // folder of the test's own, never the user's.
    QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", configuration.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    GuardedApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
