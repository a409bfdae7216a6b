#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TShockwaveFlash;
class Tview;

// The practice controller; its one instance `Ctl` lives from the main window's creation to the end.
// Modes: 1 chapter practice, 2 wrong-question review, 3 collection review, 4 fixed exam room, 5 random exam.
class TCtl {
public:
    int FCount = 0;
    QStringList FQids;
    int FMode = 0;
    int FTid = 0;
    int FPos = 0;

    void Init();

    // Modes, question lists and navigation.
    void StartMode(int chapterId, int examNo);
    void BuildButtonGrid();
    void ShowQuestion(const QString &qid);
    // Shows the question at a 1-based position of the list; a paper may hold one question twice, and each
    // copy is reached at its own place.
    void ShowQuestionAt(int pos);
    int Locate(const QString &quotedQid);
    void HighlightCurrent();
    int GetPos() const;
    void NextQuestion();
    void PrevQuestion();
    void InitButtonState(int index);
    void BackToMain();

    // Exam entry, hand-in and scoring; HandIn is also the practice screens' way back.
    void EnterExam(int phase);
    void HandIn();
    void ScoreExam();

    // Answer marking, the wrong-question set and the collection.
    void Mark(int state, int answered);
    void MarkSeen();
    void CompleteQuestion();
    void Redo();
    void FlagQuestion();
    void SetCollection(const QString &value);
    void RemoveFromSet();
    void ClearWrongSet();
    void ClearCollection();
    void ShowAnswer(TShockwaveFlash *movie);
    void PlayDemo(TShockwaveFlash *movie);

    // Exam papers in the temporary table.
    void CreateExamTable();
    void EmptyTable(const QString &name);
    QStringList RandomExam();
    QStringList FixedExam(int room);

    // Start-up check, settings file, one-field reads, update hand-off.
    QString ReadIni(const QString &fileName, const QString &section, const QString &key, const QString &def);
    void WriteIni(const QString &fileName, const QString &section, const QString &key, const QString &value);
    QString ReadField(const QString &sql, const QString &fieldName);
    void StartupCheck();
    QString LocalBankVersion();
    void OfferUpdate(TShockwaveFlash *movie);
    void UpdateNow();
    void UpdateNo();
    void OpenSettings();
    void CheckOnlineVersion();
    void SwapUpdater();

private:
    using PaperRows = QList<QVariantList>;

    void startMode(int chapterId, int examNo);
    // Closes and opens the bank connection, carrying the exam paper over; says how that went.
    QString reopenBank(std::optional<PaperRows> committed);
    void restorePaper();
    // The number a question shows: its priority in practice, its place in an exam.
    int numberAt(int pos) const;

    // The paper waiting to be put back at the connection's next open, when the reopen could not open it.
    std::optional<PaperRows> m_paperToRestore;
    // The paper's states could not be carried across a reopen of the bank: it is never scored, and no mark
    // is stored for it, until a new paper is made.
    bool m_paperLost = false;
};

// Defined with the main window, which creates it.
// Modes 1 to 3 practise (chapter, wrong-question review, collection); 4 and 5 are exams (room, random).
inline bool isPracticeMode(int mode) {
    return mode >= 1 && mode <= 3;
}
inline bool isExamMode(int mode) {
    return mode == 4 || mode == 5;
}

extern TCtl *Ctl;
extern Tview *View;
extern bool PlayPressed;
extern bool UpdateOfferAnswered;
