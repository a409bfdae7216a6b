/*
 * Runs the screen tests inside the program's Application, which stays open when its last window
 * closes.
 */
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qv::flash::ScriptedEngine::install();
    return RUN_ALL_TESTS();
}
