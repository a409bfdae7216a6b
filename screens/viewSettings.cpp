#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/Error.h"
#include "platform/ui/Application.h"
#include "screens/Main.h"
#include "screens/reRemWarn.h"
#include "screens/setting.h"
#include "screens/viewModel.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace {

const QString SettingsFile = QStringLiteral("profile.ini");
const QString SettingsSection = QStringLiteral("operate");

// A choice as the combo box's item index; a text that is no whole number is refused before the dialog opens.
int choiceIndex(const QString &key) {
    const QString value = Ctl->ReadIni(SettingsFile, SettingsSection, key, QStringLiteral("0"));
    bool whole = false;
    const int index = value.trimmed().toInt(&whole, 10);
    if (!whole)
        throw qv::Error(QStringLiteral("设置文件 %1 中 [%2] %3 的值“%4”不是整数，请改正或删除该项。")
                            .arg(TKelv::ProgramFolder() + SettingsFile, SettingsSection, key, value));
    return index;
}

// Every reader takes an unreadable file for the defaults, and so does the dialog; the candidate is told why
// the choices show them.
void reportUnreadableSettings() {
    const QString path = TKelv::ProgramFolder() + SettingsFile;
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return;
    qv::ui::Application::reportError(
        qv::Error(QStringLiteral("无法读取设置文件 %1：%2。设置按默认值显示，修改设置将无法保存。")
                      .arg(path, file.errorString())));
}

QString onlineVersion() {
    try {
        if (Tview::ReadMainMovieVar(QStringLiteral("onLineVersion")) == QLatin1String("0"))
            return Ctl->LocalBankVersion();
        return Tview::ReadMainMovieVar(QStringLiteral("onLineVersion"));
    } catch (const std::exception &) {
        return QStringLiteral("未检测到新版本");
    }
}

} // namespace

void Tview::ShowSettings() {
    if (!settingForm || !Ctl)
        return;
    reportUnreadableSettings();
    const int display = choiceIndex(QStringLiteral("examViewKind"));
    const int removal = choiceIndex(QStringLiteral("errorOpeKind"));
    // An index without an item leaves the box without a selection.
    settingForm->eDisKindCBox->setCurrentIndex(display);
    settingForm->eOpeKindCBox->setCurrentIndex(removal);
    settingForm->nowVerLabel->setText(Ctl->LocalBankVersion());
    settingForm->onLineVerLabel->setText(onlineVersion());
    CentreOver(settingForm, MainForm);
    settingForm->exec();
}

int Tview::ConfirmClear(int which) {
    CentreOver(reRemWarnForm, settingForm);
    if (which == 0) {
        reRemWarnForm->Image1->move(0, 0);
        reRemWarnForm->Image2->move(400, 0);
    } else if (which == 1) {
        reRemWarnForm->Image2->move(0, 0);
        reRemWarnForm->Image1->move(400, 0);
    }
    return reRemWarnForm->exec();
}
