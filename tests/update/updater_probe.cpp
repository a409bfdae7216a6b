// Not a test: one run of the updater in a process of its own, ended by SIGKILL when the updater's log
// reports the step named on the command line, so updater_test sees what a kill at that moment leaves.
// Arguments: program folder, service endpoint, service namespace, the text of the step.
#include "engine/Kelv.h"
#include "engine/dbModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "update/Service.h"
#include "update/update.h"

#include <QLoggingCategory>
#include <QPushButton>

#include <csignal>
#include <cstdio>

namespace {
QByteArray dieAt;
}

int main(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    RegisterService1Soap();
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: updater_probe <program folder> <endpoint> <namespace> <step>\n");
        return 2;
    }
    dieAt = args.at(4).toUtf8();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.update.info=true"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
        if (context.category && qstrcmp(context.category, "quorvane.update") == 0 &&
            message.toUtf8().contains(dieAt))
            ::raise(SIGKILL);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    TKelv::SetProgramFolder(args.at(1));
    dbForm = new TdbForm;
    dbForm->FormCreate();
    auto *form = new TupdateForm;
    form->FormCreate();
    form->HTTPRIO1->URL = args.at(2);
    form->HTTPRIO1->Namespace = args.at(3);
    TupdateForm::KillProcesses = [](const QString &) {};
    TupdateForm::EndProgram = [] {};
    qv::ui::testing::answerNextBox(qv::ui::Ok);
    form->Button1->click();
    // Reached only when the run was not cut off at the step.
    return 3;
}
