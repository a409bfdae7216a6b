// Writes pictures of the updater window before, during and after a download:
//   updater_shots <output folder>
// The window is driven through its own progress events, as a download drives it.
#include "platform/ui/Application.h"
#include "update/update.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: updater_shots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    TupdateForm form;
    form.FormCreate();
    form.show();
    const auto shoot = [&](const char *name) {
        QCoreApplication::processEvents();
        return form.grab().save(QDir(out).filePath(QString::fromLatin1(name)));
    };
    bool ok = shoot("updater-before.png");
    form.warnLabel->show();
    form.IdHTTP1WorkBegin(0, 3145728);
    form.IdHTTP1Work(0, 1572864);
    ok = shoot("updater-during.png") && ok;
    form.IdHTTP1Work(0, 3145728);
    ok = shoot("updater-after.png") && ok;
    return ok ? 0 : 1;
}
