#include "screens/viewModel.h"

#include "screens/setting.h"

QString Tview::Request(const QString &function, const QString &argument) {
    return QStringLiteral("<invoke name=\"") + function +
           QStringLiteral("\" returntype=\"xml\"><arguments><string>") + argument +
           QStringLiteral("</string></arguments></invoke>");
}

void Tview::ShowSettings() {
    if (settingForm)
        settingForm->exec();
}
