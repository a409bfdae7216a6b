/*
 * Tests the program's own widgets. TBitmapButton shows one frame of a horizontal picture strip per
 * state, sends mouseUp for every button and clicked for the left only, and lets no press reach its
 * parent. TCnPanel can turn transparent and reports presses and releases with their button and
 * position. TCnBitBtn sets its colours from a numeric state. startWindowDrag moves a frameless
 * window itself when the platform offers no system move. openDocument turns its argument into the
 * URL it hands to QDesktopServices. Colours are checked by grabbing a widget and reading one
 * pixel.
 */
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TBitmapButton.h"
#include "platform/ui/TCnBitBtn.h"
#include "platform/ui/TCnPanel.h"
#include "platform/ui/WindowDrag.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The array is indexed by TBitmapButton::State, so colour i is frame i of the strip and also the
// colour expected in state i.
const QColor StateColours[] = {Qt::red, Qt::green, Qt::blue, Qt::gray};

// A strip of four 40 x 20 pictures, one solid colour per state.
QPixmap colourStrip() {
    // A strip 160 wide holds four 40 x 20 frames, which is why the button's sizeHint is expected
    // to be 40 x 20, one frame.
    QPixmap strip(160, 20);
    QPainter p(&strip);
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * 40, 0, 40, 20, StateColours[i]);
    return strip;
}

QColor shownColour(QWidget &widget) {
    // Sampling the centre pixel avoids any edge that might differ from the frame fill.
    return widget.grab().toImage().pixelColor(widget.width() / 2, widget.height() / 2);
}

// Counts the presses that reach it, so a press that a child let through shows.
class Background : public QWidget {
public:
    int presses = 0;

protected:
    // The window is the button's parent, so any press the button ignored would propagate here and
    // be counted.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct ButtonFixture : testing::Test {
    void SetUp() override {
        window.resize(200, 100);
        button = new TBitmapButton(&window);
        button->setBitmap(colourStrip());
        // The button is sized to its sizeHint, one frame, so it covers (10,10) to (49,29) of the
        // window.
        button->setGeometry(QRect(QPoint(10, 10), button->sizeHint()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    Background window;
    TBitmapButton *button = nullptr;
};

TEST_F(ButtonFixture, ShowsThePictureOfItsState) {
    EXPECT_EQ(button->sizeHint(), QSize(40, 20));
    const auto expect = [&](TBitmapButton::State state) {
        EXPECT_EQ(button->state(), state);
        EXPECT_EQ(shownColour(*button), StateColours[state]);
    };
    expect(TBitmapButton::Normal);
    // An enter event is sent directly instead of moving the real cursor, so the test does not
    // depend on the pointer's position.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    expect(TBitmapButton::Hot);
    QTest::mousePress(button, Qt::LeftButton);
    expect(TBitmapButton::Down);
    QTest::mouseRelease(button, Qt::LeftButton);
    expect(TBitmapButton::Hot);
    // After the release the state is still Hot because the pointer counts as inside until Leave
    // arrives.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    expect(TBitmapButton::Normal);
    button->setEnabled(false);
    expect(TBitmapButton::Disabled);
}

TEST_F(ButtonFixture, MouseUpForEveryButtonClickForTheLeftOnly) {
    for (Qt::MouseButton which : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        SCOPED_TRACE(static_cast<int>(which));
        QSignalSpy ups(button, &TBitmapButton::mouseUp);
        QSignalSpy clicks(button, &TBitmapButton::clicked);
        QTest::mouseClick(button, which, {}, QPoint(5, 6));
        ASSERT_EQ(ups.size(), 1);
        // Signal argument 0 is the button and argument 2 is the position local to the button, here
        // (5,6) as clicked.
        EXPECT_EQ(ups.at(0).at(0).value<Qt::MouseButton>(), which);
        EXPECT_EQ(ups.at(0).at(2).toPoint(), QPoint(5, 6));
        // Every button gets a mouseUp, but only the left button gives clicked.
        EXPECT_EQ(clicks.size(), which == Qt::LeftButton ? 1 : 0);
    }
    // No press of any button falls through to the picture below, which would start a drag.
    EXPECT_EQ(window.presses, 0);
}

TEST_F(ButtonFixture, ReleaseAwayFromTheButtonOrWhileDisabledDoesNothing) {
    QSignalSpy ups(button, &TBitmapButton::mouseUp);
    QSignalSpy clicks(button, &TBitmapButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // (100,60) lies outside the 40 x 20 button, so this release gives neither mouseUp nor clicked.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 60));
    button->setEnabled(false);
    // A disabled button emits nothing for a full click.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ups.size(), 0);
    EXPECT_EQ(clicks.size(), 0);
}

TEST(Panel, TransparentPanelDrawsNothingAndReportsItsPresses) {
    QWidget window;
    window.resize(120, 80);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);
    auto *panel = new TCnPanel(&window);
    panel->setGeometry(10, 10, 60, 40);
    panel->setColor(Qt::white);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Window point (40,30) is inside the panel, which covers (10,10) to (69,49), so it shows the
    // panel's white.
    EXPECT_EQ(window.grab().toImage().pixelColor(40, 30), QColor(Qt::white));
    panel->setTransparent(true);
    // Once the panel is transparent it paints nothing, and the window's red background shows at
    // the same point.
    EXPECT_EQ(window.grab().toImage().pixelColor(40, 30), QColor(Qt::red));

    QSignalSpy downs(panel, &TCnPanel::mouseDown);
    QSignalSpy ups(panel, &TCnPanel::mouseUp);
    QTest::mouseClick(panel, Qt::MiddleButton, {}, QPoint(3, 4));
    ASSERT_EQ(downs.size(), 1);
    // mouseDown reports the middle button at argument 0 and the panel-local point (3,4) at
    // argument 2.
    EXPECT_EQ(downs.at(0).at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
    EXPECT_EQ(downs.at(0).at(2).toPoint(), QPoint(3, 4));
    EXPECT_EQ(ups.size(), 1);
}

TEST(QuestionButton, ColourStates) {
    const QColor face = TCnBitBtn::buttonFace();
    const QColor done = TCnBitBtn::activeCaption();
    const QColor lightBlue(166, 202, 240);
    const QColor green(0, 128, 0);
    const QColor red(255, 0, 0);
    // Applied in turn to one new button; 3 and 4 change the face alone, other values nothing.
    const struct {
        int state;
        QColor face, hover, caption;
    } steps[] = {
        {4, red, QColor(), Qt::black}, {2, done, done, lightBlue},  {3, green, done, lightBlue},
        {5, green, done, lightBlue},   {0, green, done, lightBlue}, {1, face, face, Qt::black},
        {4, red, face, Qt::black},
    };
    TCnBitBtn button;
    button.resize(29, 28);
    button.setText(QStringLiteral("12"));
    // A new button has no hover colour until a state 1 or 2 sets one.
    EXPECT_FALSE(button.hotTrackColor().isValid());
    for (const auto &s : steps) {
        SCOPED_TRACE(s.state);
        button.setButtonState(s.state);
        EXPECT_EQ(button.color(), s.face);
        EXPECT_EQ(button.hotTrackColor(), s.hover);
        EXPECT_EQ(button.fontColor(), s.caption);
        // A pixel near the left edge at mid-height checks that the painted face matches color().
        EXPECT_EQ(button.grab().toImage().pixelColor(3, 14), s.face);
    }
}

// Starts the drag from its press handler, as the borderless windows do.
class DragWindow : public QWidget {
protected:
    // The drag starts from the press handler, so the press position becomes the drag's anchor.
    void mousePressEvent(QMouseEvent *) override { qv::ui::startWindowDrag(this); }
};

// Sends a move with the left button held, and converts the global point to the widget's own
// coordinates as a real move would.
void moveTo(QWidget &widget, QPoint global) {
    QMouseEvent move(QEvent::MouseMove, QPointF(widget.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

TEST(WindowDrag, WithoutWindowManagerTheWindowFollowsTheMouseUntilRelease) {
    DragWindow window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test needs startSystemMove to fail, so the fallback drag code is what runs.
    ASSERT_FALSE(window.windowHandle()->startSystemMove()) << "this test is for platforms without a move";

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 20));
    moveTo(window, QPoint(120, 120));
    moveTo(window, QPoint(150, 135));
    // The press was at global (120,120), so moving to (150,135) shifts the window by (30,15), from
    // (100,100) to (130,115).
    EXPECT_EQ(window.pos(), QPoint(130, 115));
    moveTo(window, QPoint(140, 140));
    // Each move is measured from the press point, not from the previous move: (140,140) minus
    // (120,120) gives (120,120).
    EXPECT_EQ(window.pos(), QPoint(120, 120));

    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(20, 20));
    moveTo(window, QPoint(400, 400));
    // After the release, moves no longer move the window.
    EXPECT_EQ(window.pos(), QPoint(120, 120));
}

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

TEST(Shell, OpenDocumentTakesAddressesAsTheyStandAndFilesFromTheProgramFolder) {
    qv::os::setProgramFolder(QStringLiteral("/opt/quorvane/"));
    UrlCatcher catcher;
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    const struct {
        QString given;
        QUrl opened;
    } cases[] = {
        {QStringLiteral("https://get.example.invalid/flash?x=1"),
         QUrl(QStringLiteral("https://get.example.invalid/flash?x=1"))},
        {QStringLiteral("update.log"), QUrl::fromLocalFile(QStringLiteral("/opt/quorvane/update.log"))},
        {QStringLiteral("update\\notes.txt"),
         QUrl::fromLocalFile(QStringLiteral("/opt/quorvane/update/notes.txt"))},
        {QStringLiteral("/tmp/a b.txt"), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))},
    };
    // The cases show the rules: a full URL is kept as it stands, a relative name is joined to the
    // program folder with its backslashes turned into slashes, and an absolute path becomes a
    // local file URL.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        catcher.urls.clear();
        EXPECT_TRUE(qv::ui::openDocument(c.given));
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(catcher.urls.first(), c.opened);
    }
    // An empty argument opens nothing and returns false.
    EXPECT_FALSE(qv::ui::openDocument(QString()));
    // The handlers and the program folder are reset so that later tests see neither.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    qv::os::setProgramFolder(QString());
}

TEST(Shell, OpenDocumentKeepsABackslashOfTheProgramFolder) {
    qv::os::setProgramFolder(QStringLiteral("/opt/quor\\vane/"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Only the backslash in the relative argument becomes a slash; the one inside the program
    // folder stays.
    EXPECT_TRUE(qv::ui::openDocument(QStringLiteral("update\\notes.txt")));
    // The cleanup runs before the assertions, so a failing ASSERT cannot leave the handler or the
    // folder set.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qv::os::setProgramFolder(QString());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl::fromLocalFile(QStringLiteral("/opt/quor\\vane/update/notes.txt")));
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "ui_widgets_test.moc"
