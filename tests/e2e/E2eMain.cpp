// The end-to-end tests' main: the engine's URL scheme is registered before the application is made, and
// every test runs inside that one application.
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
