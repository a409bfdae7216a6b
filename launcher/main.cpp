/*
 * Entry point of the launcher; all work is done in LauncherMain.
 */
#include "launcher/Unit1.h"

int main(int argc, char **argv) {
    return LauncherMain(argc, argv);
}
