#pragma once

#include <QString>
#include <QStringList>

class TShockwaveFlash;
class Tview;

// The practice controller; its one instance `Ctl` lives from the main window's creation to the end.
class TCtl {
public:
    int FCount = 0;
    QStringList FQids;
    int FMode = 0;
    int FTid = 0;
    int FPos = 0;

    void Init();
    void StartMode(int chapterId, int examNo);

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
    void SwapUpdater();
};

extern Tview *View;
extern bool PlayPressed;
extern bool UpdateOfferAnswered;
