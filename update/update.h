#pragma once

#include "platform/net/Http.h"

#include <QWidget>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class THTTPRIO;

namespace qv::update {
struct UpdateManifest;
}

// The download client of the window: it carries the cancellation that closing the window asks for.
class TIdHTTP {
public:
    void Disconnect() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    void Reset() { m_cancelled = false; }

private:
    bool m_cancelled = false;
};

// State of the unit, one set for the whole program.
extern QStringList DownloadUrls;
extern QStringList DownloadFiles;
extern QStringList UpdateSqls;
extern QString NewVersion;
extern QString UpdateNotes;

// Updates the installation in place: asks the service, downloads and verifies, applies the statements,
// copies the tree over the program folder and restarts through the launcher.
class TupdateForm : public QWidget {
    Q_OBJECT
public:
    explicit TupdateForm(QWidget *parent = nullptr);
    ~TupdateForm() override;
    void FormCreate();

    QProgressBar *ProgressBar1;
    TIdHTTP IdHTTP1;
    QStatusBar *StatusBar1;
    QPushButton *Button1;
    QLabel *warnLabel;
    THTTPRIO *HTTPRIO1;
    QLineEdit *Edit1;
    QLabel *Label1;

    void RunUpdate();
    void WriteUpdateLog();
    void QueryUpdateList();
    void DownloadAll();
    void ApplyUpdateSql();
    void DownloadFile(const QString &url, const QString &name);
    bool CopyTree(const QString &source, const QString &target);
    bool DeleteFolder(const QString &path);
    void IdHTTP1WorkBegin(int mode, qint64 expectedCount);
    void IdHTTP1Work(int mode, qint64 count);
    void Button1Click();
    void FormClose();

    // The download folder ("update" in the program folder) and the text of panel 0 of the status bar.
    static QString DownloadFolder();
    QString StatusText() const;
    static QString ProgressText(qint64 position, qint64 rangeEnd);

    // Seams: how a run ends the other processes of the program and ends its own; tests replace them.
    static std::function<void(const QString &exeName)> KillProcesses;
    static std::function<void()> EndProgram;
    // Connect and stall limits of every download; tests shorten them.
    static qv::net::Limits DownloadLimits;

    bool Running() const { return m_running; }

signals:
    // The candidate closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void VerifyDownloads();
    void ReadManifest();

    QLabel *m_panel0;
    QString m_km;
    QString m_versionText; // the version text the request was made for
    double m_versionNo = 0;
    QStringList m_pairedUrls; // the URL of each entry of DownloadFiles, from its own item of the reply
    qint64 m_rangeEnd = 0;
    qint64 m_position = 0;
    qint64 m_barScale = 1;
    bool m_running = false;
    std::unique_ptr<qv::update::UpdateManifest> m_manifest;
};

extern TupdateForm *updateForm;
