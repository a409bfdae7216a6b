#pragma once

#include "platform/net/Http.h"
#include "update/UpdateJournal.h"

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

// The download client of the window: its request settings, the cookies of the current run, and the
// cancellation that closing the window asks for.
class TIdHTTP {
public:
    QByteArray Accept = "text/html, */*";
    QByteArray ContentType = "text/html";
    QByteArray UserAgent = "Mozilla/3.0 (compatible; Indy Library)";

    void Disconnect() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    void Reset() { m_cancelled = false; }
    // A run starts with no cookies; those its answers set go back with its later requests.
    void ForgetCookies() { m_cookies = std::make_unique<qv::net::CookieJar>(); }
    qv::net::DownloadRequest Request() const {
        return {{{"Accept", Accept}, {"Content-Type", ContentType}, {"User-Agent", UserAgent}},
                m_cookies.get()};
    }

private:
    bool m_cancelled = false;
    std::unique_ptr<qv::net::CookieJar> m_cookies;
};

// State of the unit, one set for the whole program.
extern QStringList DownloadUrls;
extern QStringList DownloadFiles;
extern QStringList UpdateSqls;
extern QString NewVersion;
extern QString UpdateNotes;

// Updates the installation in place: asks the service, downloads and verifies, writes every file beside
// its target, commits the statements, renames the files over their targets and restarts through the
// launcher. An update cut off after its commit is finished by the next start of the program or the updater.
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
    void CopyTree(const QString &source, const QString &target);
    bool DeleteFolder(const QString &path);
    void IdHTTP1WorkBegin(int mode, qint64 expectedCount);
    void IdHTTP1Work(int mode, qint64 count);
    void Button1Click();
    void FormClose();

    // What an earlier run left, finished or removed (qv::update::finishLeftover); nothing while a run of
    // another process holds the program folder.
    using Leftover = qv::update::Leftover;
    Leftover FinishLeftover();

    // The download folder and the journal (qv::update::downloadFolder, journalPath), and the text of panel 0
    // of the status bar.
    static QString DownloadFolder();
    static QString JournalPath();
    QString StatusText() const;
    static QString ProgressText(qint64 position, qint64 rangeEnd);

    // Seams: how a run ends the other processes of the program and ends its own; tests replace them.
    static std::function<void(const QString &exeName)> KillProcesses;
    static std::function<void()> EndProgram;
    // How a run makes a file or folder reach the disk before its journal or its commit counts on it.
    static std::function<void(const QString &path)> SyncToDisk;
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
    void DiscardStaged();
    void CompleteRun();
    void RecordFailure(const QString &what);

    QLabel *m_panel0;
    QString m_km;
    QString m_versionText; // the version text the request was made for
    double m_versionNo = 0;
    QStringList m_pairedUrls; // the URL of each entry of DownloadFiles, from its own item of the reply
    qint64 m_rangeEnd = 0;
    qint64 m_position = 0;
    qint64 m_barScale = 1;
    bool m_running = false;
    bool m_holdsLock = false; // this run holds the program folder's lock
    std::unique_ptr<qv::update::UpdateManifest> m_manifest;
    QString m_requestKey;
    QString m_finishedNotes;      // the notes of an update that FinishLeftover finished
    QStringList m_journalReports; // what FinishLeftover has reported in this process
    std::unique_ptr<qv::update::UpdateJournal> m_staged; // the files written beside their targets
};

extern TupdateForm *updateForm;
