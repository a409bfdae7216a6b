#pragma once

#include <QWidget>

// The launcher's one window: its creation starts the main program and asks the application to end.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    void FormCreate();
};

extern TForm1 *Form1;

// The launcher's program body; returns the exit code.
int LauncherMain(int argc, char **argv);
