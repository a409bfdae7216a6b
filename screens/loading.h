#pragma once

#include "platform/os/Clock.h"

#include <QLabel>
#include <QWidget>

// The splash; the first window created, so the application's main window for the whole run.
class TloadingForm : public QWidget {
    Q_OBJECT
public:
    explicit TloadingForm(QWidget *parent = nullptr);
    void FormCreate();
    void Timer2Timer();

    QLabel *Image1;
    qv::os::ClockTimer *Timer2;
};

extern TloadingForm *loadingForm;
// Set once the program body has created all its windows; the splash tick waits for it.
extern bool StartupWindowsCreated;
