/*
 * Checks the right-button filter: once it is installed, right presses, right releases and
 * context-menu events are removed before they reach a widget's own event filter. The hook set by
 * setRightButtonHook runs once for each removed press and each removed release, and a hook that
 * throws does not stop the removal. Right double clicks and all left-button events still get
 * through. A Recorder installed on the target widget counts what arrives. The fixture installs the
 * filter twice and sets a fresh counting hook before each test, so each test starts at zero.
 */
#include "platform/Error.h"
#include "platform/ui/RightButtonFilter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Counts what reaches an object, after the application-wide filters.
class Recorder : public QObject {
public:
    // Each counter covers one event type and button, so a test can check what got through and what
    // did not.
    int rightPresses = 0, rightReleases = 0, rightDoubleClicks = 0, leftPresses = 0, contextMenus = 0;

protected:
    // The filter sees events after the filters under test have run, so it counts only what they
    // let through.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ContextMenu)
            ++contextMenus;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            // The cast is valid because the enclosing condition admits only the three mouse-button
            // event types.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Left releases and left double clicks are not counted; only the left press is
            // checked.
            if (mouse->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress)
                ++leftPresses;
            // The outer condition allows only three event types, so the final else counts right
            // double clicks.
            if (mouse->button() == Qt::RightButton) {
                if (event->type() == QEvent::MouseButtonPress)
                    ++rightPresses;
                else if (event->type() == QEvent::MouseButtonRelease)
                    ++rightReleases;
                else
                    ++rightDoubleClicks;
            }
        }
        // The filter never consumes an event, so recording does not change what the watched widget
        // receives.
        return false;
    }
};

// The hook lambdas capture nothing and increment this global; SetUp clears it so counts do not
// carry over between tests.
int g_hookCalls = 0;

struct RightButtonFilter : testing::Test {
    void SetUp() override {
        g_hookCalls = 0;
        // The second install is deliberate: the first test expects exactly 2 hook calls per click,
        // which holds only if repeating the install adds no second active filter.
        qv::ui::installRightButtonFilter();
        qv::ui::installRightButtonFilter();
        // A test may replace this hook with its own, as AFailingHookIsIgnored does.
        qv::ui::setRightButtonHook([] { ++g_hookCalls; });
    }
};

TEST_F(RightButtonFilter, SwallowsRightPressesReleasesAndContextMenusOfAPlainWidget) {
    QWidget window;
    window.resize(200, 120);
    Recorder recorder;
    window.installEventFilter(&recorder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Clicking through the window handle sends a press and a release through the window system
    // path, not straight to the widget.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(recorder.rightPresses + recorder.rightReleases, 0);
    EXPECT_EQ(recorder.contextMenus, 0);
    EXPECT_EQ(g_hookCalls, 2); // once for the press, once for the release

    // A keyboard-reason context menu is sent directly to show that the filter removes it even
    // without any mouse press.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&window, &menu);
    EXPECT_EQ(recorder.contextMenus, 0);

    // The double click is built by hand because QTest::mouseClick sends only a press and a
    // release.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5),
                            QPointF(window.mapToGlobal(QPoint(5, 5))), Qt::RightButton, Qt::RightButton,
                            Qt::NoModifier);
    QApplication::sendEvent(&window, &doubleClick);
    // A right double click is the one right-button event type that reaches the widget.
    EXPECT_EQ(recorder.rightDoubleClicks, 1);

    // A left click after the right-button events still arrives, so the filter removes only the
    // right button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(recorder.leftPresses, 1);
}

// The hook throws qv::Error; the test passes only if the throw does not escape event delivery.
TEST_F(RightButtonFilter, AFailingHookIsIgnored) {
    qv::ui::setRightButtonHook([] {
        ++g_hookCalls;
        throw qv::Error(QStringLiteral("no movie to focus"));
    });
    QWidget widget;
    Recorder recorder;
    widget.installEventFilter(&recorder);
    // The widget is never shown; sending the press directly is enough to reach the filter.
    QTest::mousePress(&widget, Qt::RightButton);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(recorder.rightPresses, 0);
}

// Reads a page counter through runJavaScript, whose callback is asynchronous. It waits up to 5000
// ms for the callback and returns -1 if none arrives.
int pageCount(QWebEnginePage *page, const QString &name) {
    int value = -1;
    bool done = false;
    page->runJavaScript(QStringLiteral("window.%1").arg(name), [&](const QVariant &v) {
        value = v.toInt();
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 5000) ? value : -1;
}

TEST_F(RightButtonFilter, ReachesTheRenderWidgetOfAWebView) {
    QWebEngineView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    // The page counts left and right mousedowns and contextmenu events in globals, and blocks its
    // own menu with preventDefault.
    view.setHtml(
        QStringLiteral("<html><body style='margin:0;width:100vw;height:100vh'><script>"
                       "window.left=0; window.right=0; window.menus=0;"
                       "document.addEventListener('mousedown', e => { if (e.button == 0) left++; if "
                       "(e.button == 2) right++; });"
                       "document.addEventListener('contextmenu', e => { menus++; e.preventDefault(); });"
                       "</script></body></html>"));
    // The page load gets a long 30-second allowance because starting the web engine can be slow.
    ASSERT_TRUE(loaded.wait(30000));
    // Mouse input to a QWebEngineView goes to its focus proxy, the render widget, so the recorder
    // is installed there.
    QWidget *render = view.focusProxy();
    ASSERT_NE(render, nullptr);
    Recorder recorder;
    render->installEventFilter(&recorder);

    QTest::mouseClick(render, Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseClick(render, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(recorder.rightPresses + recorder.rightReleases, 0);
    EXPECT_EQ(recorder.leftPresses, 1);
    // One right click gives two hook calls, its press and its release; the left click adds none.
    EXPECT_EQ(g_hookCalls, 2);

    // The page handles events asynchronously, so the test polls until the left mousedown is seen.
    // Only then do the zero counts for right and menus mean the events never arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageCount(view.page(), QStringLiteral("left")) == 1; }, 5000));
    EXPECT_EQ(pageCount(view.page(), QStringLiteral("right")), 0);
    EXPECT_EQ(pageCount(view.page(), QStringLiteral("menus")), 0);
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Qt WebEngine needs shared OpenGL contexts, and this attribute must be set before the
    // QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
