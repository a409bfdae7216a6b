// Not a test: upDateDown's body with the candidate's hand of update_e2e_test on it. Once the window shows it
// clicks "立即更新" and answers the box that follows, and writes what it saw to the report "updater".
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/e2e/UpdateE2eReport.h"
#include "update/UpdaterBody.h"
#include "update/update.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Stands in for the desktop, which has no text editor here: records what the updater opened.
class Desktop : public QObject {
    Q_OBJECT
public:
    QJsonArray opened;
public slots:
    void open(const QUrl &url) { opened.append(url.toString()); }
};

} // namespace

int main(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    Desktop desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    // Other runs of the program on this shared machine are none of this test's business: the kill is
    // recorded.
    QJsonArray killed;
    TupdateForm::KillProcesses = [&killed](const QString &exeName) { killed.append(exeName); };

    bool clicked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clicked || !updateForm || !updateForm->isVisible())
            return;
        clicked = true;
        driver.stop();
        qv::ui::testing::answerNextBox(qv::ui::Ok);
        QTest::mouseClick(updateForm->Button1, Qt::LeftButton);
    });
    driver.start(100);
    QTimer::singleShot(90000, [] { qv::ui::Application::instance()->terminate(); });

    const int code = RunUpdater(app);
    e2e::writeReport(QStringLiteral("updater"),
                     QJsonObject{{QStringLiteral("program"), QCoreApplication::applicationFilePath()},
                                 {QStringLiteral("clicked"), clicked},
                                 {QStringLiteral("boxes"), e2e::shownBoxesJson()},
                                 {QStringLiteral("opened"), desktop.opened},
                                 {QStringLiteral("killed"), killed},
                                 {QStringLiteral("exitCode"), code}});
    return code;
}

#include "update_e2e_updater.moc"
