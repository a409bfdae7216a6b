#pragma once

#include <QStringList>

namespace qv::ui {
class Application;
}

int AppMain(int argc, char **argv);
// The program body on an existing application object: probe, title, windows, message loop, guard.
int RunProgram(qv::ui::Application &app);
// The twelve windows in their order, each creation handler under the standard error report.
void CreateStartupWindows();
void DestroyStartupWindows();
// The object names of the windows in the order the last start-up made them.
QStringList StartupCreationOrder();
