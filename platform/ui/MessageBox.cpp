#include "platform/ui/MessageBox.h"

#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace qv::ui {

namespace {
QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

int result(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Abort:
        return Abort;
    case QMessageBox::Retry:
        return Retry;
    case QMessageBox::Ignore:
        return Ignore;
    default:
        break;
    }
    return Cancel;
}
} // namespace

int messageBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) {
    QString title = caption;
    if (title.isEmpty()) {
        if (Application *app = Application::instance())
            title = app->title();
    }
    // Owned by the window in front, so the box stays above it (the tool windows stay on top).
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(qtIcon(icon), title, text, qtButtons(buttons), owner);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // Every box, the updater's completion and failure boxes included, blocks all of the program's windows.
    // A box that blocks other programs too (system-modal) has no counterpart on a Linux desktop: the window
    // manager lets no client hold the whole screen, so application-modal is the nearest that holds.
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    // The captions of a Chinese desktop's message-box buttons.
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {
        {QMessageBox::Ok, "确定"},        {QMessageBox::Cancel, "取消"},    {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},      {QMessageBox::Abort, "中止(&A)"}, {QMessageBox::Retry, "重试(&R)"},
        {QMessageBox::Ignore, "忽略(&I)"}};
    for (const auto &[which, label] : captions) {
        if (QAbstractButton *button = box->button(which))
            button->setText(QString::fromUtf8(label));
    }
    box->exec();
    if (!box)
        return Cancel;
    QAbstractButton *clicked = box->clickedButton();
    const int answer = clicked ? result(box->standardButton(clicked)) : Cancel;
    delete box.data();
    return answer;
}

} // namespace qv::ui
