/*
 * Moves a window with the mouse. It first asks the platform for a system move and otherwise
 * follows the mouse itself. The fallback is one application-wide event filter object, kept in a
 * single static pointer so that at most one such drag runs. That object deletes itself when any
 * button is released, or when the window is gone or hidden.
 */
#include "platform/ui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace qv::ui {

namespace {
class MouseDrag;

QPointer<MouseDrag> &currentDrag() {
    static QPointer<MouseDrag> drag;
    return drag;
}

// Moves the window by the mouse's travel between two moves; ends with the release of any button.
class MouseDrag : public QObject {
public:
    explicit MouseDrag(QWidget *window) : QObject(QApplication::instance()), m_window(window) {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!m_window || !m_window->isVisible()) {
            finish();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            if (!watched->isWidgetType())
                break;
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // The first move only records the point, so the window does not jump by a distance
            // measured from an unknown start.
            if (m_last)
                m_window->move(m_window->pos() + (global - *m_last));
            m_last = global;
            // Swallowing the move keeps the widgets under the mouse from reacting during the drag.
            return true;
        }
        case QEvent::MouseButtonRelease:
            finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void finish() {
        QApplication::instance()->removeEventFilter(this);
        if (currentDrag() == this)
            currentDrag() = nullptr;
        deleteLater();
    }

    QPointer<QWidget> m_window;
    std::optional<QPoint> m_last;
};

} // namespace

void startWindowDrag(QWidget *widget) {
    if (!widget)
        return;
    QWidget *window = widget->window();
    if (QWindow *handle = window->windowHandle(); handle && handle->startSystemMove())
        return;
    if (currentDrag())
        return;
    currentDrag() = new MouseDrag(window);
}

} // namespace qv::ui
