#include "screens/AppMain.h"

#include "engine/Kelv.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

int AppMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel splash;
    splash.setWindowFlag(Qt::FramelessWindowHint);
    splash.setPixmap(QPixmap(TKelv::ProgramFolder() + QStringLiteral("data/login.png")));
    splash.resize(505, 268);
    splash.show();
    return QApplication::exec();
}
