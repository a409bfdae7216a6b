#pragma once

#include "platform/flash/ShockwaveFlash.h"
#include "platform/ui/TCnPanel.h"

#include <QStringList>
#include <QWidget>

class TCtl;

using fscommandArray = QStringList;
using ExaminefscommandArray = QStringList;

// The main menu: a borderless window playing the main movie, whose commands open the modes.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    void FormCreate();
    // Opens the bank with the exam table, counts the chapters and exam rooms and builds the command names;
    // raises the bank's error and leaves the lists empty when the bank does not answer.
    void MakeCommandLists();
    bool CommandListsMade() const { return m_listsMade; }
    void FormShow();
    void CnPanel1MouseDown();
    void ApplicationEvents1Message();
    void ShockwaveFlash1FSCommand(const QString &command, const QString &args);
    // Offers the update when the main movie knows of a bank version newer than the local one.
    void OfferUpdateIfNewer();

    TShockwaveFlash *ShockwaveFlash1;
    TCnPanel *CnPanel1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_placed = false;
    bool m_listsMade = false;
};

extern TMainForm *MainForm;
extern TCtl *Ctl;
extern int ChapterCount;
extern int ExamRoomCount;
extern fscommandArray ChapterCommands;
extern ExaminefscommandArray ExamRoomCommands;
