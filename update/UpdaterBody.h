#pragma once

namespace qv::ui {
class Application;
}

// The body of upDateDown on an existing application object: opens the bank, shows the updater window and
// runs until the update ends the program or the window is closed before a run.
int RunUpdater(qv::ui::Application &app);
