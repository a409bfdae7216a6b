#pragma once

// The pictures the windows carry, drawn at build time and compiled into the resources under ":/artwork/".
// Button pictures are strips of four states side by side (normal, pointed at, pressed, disabled), each state
// as large as the button; the other pictures have one state. Names follow the windows' units and components.
namespace qv::artwork {

namespace Chapter {
inline constexpr char prevBtn[] = ":/artwork/Chapter/prevBtn.png";
inline constexpr char nextBtn[] = ":/artwork/Chapter/nextBtn.png";
inline constexpr char showBtn[] = ":/artwork/Chapter/showBtn.png";
inline constexpr char playBtn[] = ":/artwork/Chapter/playBtn.png";
inline constexpr char redoBtn[] = ":/artwork/Chapter/redoBtn.png";
inline constexpr char collBtn[] = ":/artwork/Chapter/collBtn.png";
inline constexpr char removeCollBtn[] = ":/artwork/Chapter/removeCollBtn.png";
inline constexpr char backBtn[] = ":/artwork/Chapter/backBtn.png";
// The frame of the question number: "第" at the left end, "题" at the right end.
inline constexpr char Image3[] = ":/artwork/Chapter/Image3.png";
} // namespace Chapter

namespace ChapterB {
inline constexpr char prevBtn[] = ":/artwork/ChapterB/prevBtn.png";
inline constexpr char nextBtn[] = ":/artwork/ChapterB/nextBtn.png";
inline constexpr char redoBtn[] = ":/artwork/ChapterB/redoBtn.png";
inline constexpr char collBtn[] = ":/artwork/ChapterB/collBtn.png";
inline constexpr char removeCollBtn[] = ":/artwork/ChapterB/removeCollBtn.png";
inline constexpr char choBtn[] = ":/artwork/ChapterB/choBtn.png";
inline constexpr char BitmapButton11[] = ":/artwork/ChapterB/BitmapButton11.png";
inline constexpr char backBtn[] = ":/artwork/ChapterB/backBtn.png";
inline constexpr char showBtn[] = ":/artwork/ChapterB/showBtn.png";
inline constexpr char playBtn[] = ":/artwork/ChapterB/playBtn.png";
// The picker's page buttons, for lists longer than its view.
inline constexpr char pickerUpBtn[] = ":/artwork/ChapterB/pickerUpBtn.png";
inline constexpr char pickerDownBtn[] = ":/artwork/ChapterB/pickerDownBtn.png";
} // namespace ChapterB

namespace ExamineB {
inline constexpr char prevBtn[] = ":/artwork/ExamineB/prevBtn.png";
inline constexpr char nextBtn[] = ":/artwork/ExamineB/nextBtn.png";
inline constexpr char redoBtn[] = ":/artwork/ExamineB/redoBtn.png";
inline constexpr char markBtn[] = ":/artwork/ExamineB/markBtn.png";
inline constexpr char choBtn[] = ":/artwork/ExamineB/choBtn.png";
inline constexpr char endBtn[] = ":/artwork/ExamineB/endBtn.png";
inline constexpr char infBtn[] = ":/artwork/ExamineB/infBtn.png";
inline constexpr char showBtn[] = ":/artwork/ExamineB/showBtn.png";
inline constexpr char BitmapButton10[] = ":/artwork/ExamineB/BitmapButton10.png";
inline constexpr char BitmapButton11[] = ":/artwork/ExamineB/BitmapButton11.png";
// The input-method menu button "CH".
inline constexpr char immBtn[] = ":/artwork/ExamineB/immBtn.png";
// The status line's "剩余" and "考生姓名", and the candidate's particulars on the information panel.
inline constexpr char Image4[] = ":/artwork/ExamineB/Image4.png";
inline constexpr char Image3[] = ":/artwork/ExamineB/Image3.png";
inline constexpr char infoImage1[] = ":/artwork/ExamineB/infoImage1.png";
} // namespace ExamineB

namespace login {
// The titles, the card and the labels of the two entries, on a transparent ground that the window paints
// (Backdrop.h); the entries stand at (470, 405) and (470, 442), the buttons at (400, 513) and (601, 513), the
// progress bar at (34, 790).
inline constexpr char image1[] = ":/artwork/login/image1.png";
inline constexpr char BitmapButton1[] = ":/artwork/login/BitmapButton1.png";
inline constexpr char BitmapButton2[] = ":/artwork/login/BitmapButton2.png";
} // namespace login

namespace scoreCount {
// The closing words, the score's frame and the answer card's box, on a transparent ground that the window
// paints (Backdrop.h).
inline constexpr char Image1[] = ":/artwork/scoreCount/Image1.png";
inline constexpr char Image2[] = ":/artwork/scoreCount/Image2.png";
inline constexpr char BitmapButton1[] = ":/artwork/scoreCount/BitmapButton1.png";
inline constexpr char BitmapButton2[] = ":/artwork/scoreCount/BitmapButton2.png";
} // namespace scoreCount

namespace setting {
inline constexpr char Image1[] = ":/artwork/setting/Image1.png";
inline constexpr char BitmapButton6[] = ":/artwork/setting/BitmapButton6.png";
// "清 空", for clearBitBtn1 and clearBitBtn2.
inline constexpr char clearBitBtn[] = ":/artwork/setting/clearBitBtn.png";
inline constexpr char updateBitBtn[] = ":/artwork/setting/updateBitBtn.png";
inline constexpr char saveBitBtn[] = ":/artwork/setting/saveBitBtn.png";
} // namespace setting

namespace reRemWarn {
// Image1 asks about the wrong-question list, Image2 about the collection.
inline constexpr char Image1[] = ":/artwork/reRemWarn/Image1.png";
inline constexpr char Image2[] = ":/artwork/reRemWarn/Image2.png";
inline constexpr char BitmapButton2[] = ":/artwork/reRemWarn/BitmapButton2.png";
inline constexpr char BitmapButton3[] = ":/artwork/reRemWarn/BitmapButton3.png";
} // namespace reRemWarn

struct Picture {
    const char *name;
    int width; // of one state
    int height;
    int states; // 4 for a button strip, else 1
};

inline constexpr Picture All[] = {
    {Chapter::prevBtn, 86, 32, 4},
    {Chapter::nextBtn, 86, 32, 4},
    {Chapter::showBtn, 86, 32, 4},
    {Chapter::playBtn, 86, 32, 4},
    {Chapter::redoBtn, 60, 32, 4},
    {Chapter::collBtn, 60, 32, 4},
    {Chapter::removeCollBtn, 60, 32, 4},
    {Chapter::backBtn, 60, 31, 4},
    {Chapter::Image3, 64, 16, 1},
    {ChapterB::prevBtn, 53, 23, 4},
    {ChapterB::nextBtn, 53, 23, 4},
    {ChapterB::redoBtn, 60, 23, 4},
    {ChapterB::collBtn, 47, 23, 4},
    {ChapterB::removeCollBtn, 47, 23, 4},
    {ChapterB::choBtn, 47, 23, 4},
    {ChapterB::BitmapButton11, 64, 25, 4},
    {ChapterB::backBtn, 86, 23, 4},
    {ChapterB::showBtn, 86, 23, 4},
    {ChapterB::playBtn, 86, 23, 4},
    {ChapterB::pickerUpBtn, 47, 23, 4},
    {ChapterB::pickerDownBtn, 47, 23, 4},
    {ExamineB::prevBtn, 53, 23, 4},
    {ExamineB::nextBtn, 53, 23, 4},
    {ExamineB::redoBtn, 60, 23, 4},
    {ExamineB::markBtn, 60, 23, 4},
    {ExamineB::choBtn, 47, 23, 4},
    {ExamineB::endBtn, 60, 23, 4},
    {ExamineB::infBtn, 75, 23, 4},
    {ExamineB::showBtn, 64, 23, 4},
    {ExamineB::BitmapButton10, 64, 25, 4},
    {ExamineB::BitmapButton11, 64, 24, 4},
    {ExamineB::immBtn, 28, 24, 4},
    {ExamineB::Image4, 25, 17, 1},
    {ExamineB::Image3, 57, 17, 1},
    {ExamineB::infoImage1, 265, 127, 1},
    {login::image1, 1096, 814, 1},
    {login::BitmapButton1, 96, 36, 4},
    {login::BitmapButton2, 96, 36, 4},
    {scoreCount::Image1, 1027, 772, 1},
    {scoreCount::Image2, 65, 33, 1},
    {scoreCount::BitmapButton1, 112, 45, 4},
    {scoreCount::BitmapButton2, 112, 45, 4},
    {setting::Image1, 463, 523, 1},
    {setting::BitmapButton6, 23, 24, 4},
    {setting::clearBitBtn, 77, 23, 4},
    {setting::updateBitBtn, 77, 23, 4},
    {setting::saveBitBtn, 127, 43, 4},
    {reRemWarn::Image1, 360, 170, 1},
    {reRemWarn::Image2, 360, 170, 1},
    {reRemWarn::BitmapButton2, 80, 26, 4},
    {reRemWarn::BitmapButton3, 80, 26, 4},
};

} // namespace qv::artwork
