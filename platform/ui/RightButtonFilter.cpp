/*
 * Holds at most one right-button event filter, parented to the application object and watched
 * through a QPointer, plus the hook that was set most recently. A hook set before installation is
 * kept in pendingHook and handed to the filter when it is created.
 */
#include "platform/ui/RightButtonFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace qv::ui {

namespace {
class RightButtonFilter : public QObject {
public:
    using QObject::QObject;

    std::function<void()> hook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::ContextMenu:
            // Context-menu events are swallowed whatever the mouse did.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // Double-clicks carry their own event type, so they never reach this case.
            if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
                break;
            callHook();
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void callHook() const {
        // Exceptions from the hook are caught here so they never escape the event filter.
        if (!hook)
            return;
        try {
            hook();
        } catch (...) {
        }
    }
};

QPointer<RightButtonFilter> &filter() {
    static QPointer<RightButtonFilter> instance;
    return instance;
}

std::function<void()> &pendingHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void installRightButtonFilter() {
    QCoreApplication *app = QCoreApplication::instance();
    // After the application object is destroyed its child filter is too, and the QPointer turns
    // null, so a later install creates a new filter.
    if (!app || filter())
        return;
    filter() = new RightButtonFilter(app);
    filter()->hook = pendingHook();
    app->installEventFilter(filter());
}

bool isRightButtonFilterInstalled() {
    return !filter().isNull();
}

void setRightButtonHook(std::function<void()> hook) {
    // The hook is stored as a copy first, so a filter installed later gets it too.
    pendingHook() = hook;
    if (filter())
        filter()->hook = std::move(hook);
}

} // namespace qv::ui
