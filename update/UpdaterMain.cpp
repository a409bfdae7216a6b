// upDateDown: the in-place updater as a program of its own. The main program's hand-off starts it by its
// bare name; it shows the updater window and runs until the update ends it or the window is closed.
#include "platform/ui/Application.h"
#include "update/UpdaterBody.h"

int main(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    return RunUpdater(app);
}
