/*
 * Program entry point; hands the arguments to AppMain and returns its result.
 */
#include "screens/AppMain.h"

int main(int argc, char **argv) {
    return AppMain(argc, argv);
}
