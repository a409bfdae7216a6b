#pragma once

#include "platform/ui/TCnBitBtn.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TShockwaveFlash;

// A grid of numbered question buttons, index = number minus 1. The entries watch their buttons, so an
// entry whose button went with its parent window reads as null instead of dangling.
using TCnBitBtnArray = QList<QPointer<TCnBitBtn>>;

extern TCnBitBtnArray QuestionButtons;
extern TCnBitBtnArray ScoreButtons;
// Height in pixels of the grid built last; the box that shows it is sized by it.
extern int ButtonGridHeight;
inline constexpr int MaxButtonsNoScroll = 42;

inline constexpr int ButtonStateNormal = 1;
inline constexpr int ButtonStateDone = 2;
inline constexpr int ButtonStateSetChanged = 3;
inline constexpr int ButtonStateFlagged = 4;

// The presenter: stateless operations over the global windows. Its one instance `View` receives the
// question buttons' clicks.
class Tview : public QObject {
    Q_OBJECT
public:
    // Layouts of the question screen and its floating tool window.
    static void LayoutQuestionScreen(int mode, int fit, int tid);
    static void SizeButtonPanel(int tid, int fit, int gridHeight);
    static void SetFrameVisible(int mode, int fit);

    // One question on screen, movie requests, window switching.
    static void PresentQuestion(int mode, const QString &movieFile, const QString &chapterName,
                                const QString &questionText, const QString &pictureName, int number,
                                const QString &subject);
    static void InvokeShowAnswer(TShockwaveFlash *movie);
    static void ReloadAndPlayDemo(TShockwaveFlash *movie, const QString &path);
    static QString ReadMainMovieVar(const QString &name);
    // The settings dialog, filled from "profile.ini" and the versions, shown modally over the main window.
    static void ShowSettings();
    // The clear confirmation over the settings dialog: which 0 asks about the wrong-question set, 1 about the
    // collection; returns its modal result (1 confirms).
    static int ConfirmClear(int which);
    static void CentreOver(QWidget *window, QWidget *owner);
    static void BackToMain();

    // The ExternalInterface request text for a function with one string argument.
    static QString Request(const QString &function, const QString &argument);
    // The question text with its "@jw" markers turned into line breaks, when it holds a lower-case one.
    static QString BreakLines(const QString &text);

    // Question-button grids.
    static void CreateButtonGrid(TCnBitBtnArray &buttons, QWidget *parent, int left, int top, int vGap,
                                 int hGap, int perRow, int width, int height);
    static int GridHeight(int count, int perRow, int height, int vGap);
    static void ColourButton(TCnBitBtnArray &buttons, int state, int index);
    static void FreeButtons(TCnBitBtnArray &buttons);
    // The click handler of every question button; the sender is the button.
    void QuestionButtonClick();

    // The exam's login screen (phase 1 shows it full screen, 2 hides it) and the score screen.
    static void LoginScreen(int phase);
    static void ShowScoreScreen();
};
