#pragma once

#include "platform/flash/FlashEngine.h"
#include "platform/flash/SwfInfo.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWebEngineView>

class QEventLoop;
class QWebChannel;

namespace qv::flash {

class HostBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(const QString &, const QString &)> onCommand;
    std::function<void()> onChanged;
    std::function<void(int)> onFailed;
    std::function<void(int)> onOverBound;

public slots:
    void fsCommand(const QString &command, const QString &args) {
        if (onCommand)
            onCommand(command, args);
    }
    // The page's movie has moved on: loaded, failed, its shell started.
    void changed() {
        if (onChanged)
            onChanged();
    }
    // The engine could not load the movie of that setMovie.
    void failed(int load) {
        if (onFailed)
            onFailed(load);
    }
    // The movie of that setMovie, or a file it loads itself, would take its player past the bound.
    void overBound(int load) {
        if (onOverBound)
            onOverBound(load);
    }
};

// Plays movies with Ruffle in a web view of the program's one profile. Each control keeps a shell movie
// loaded and loads its movies into level 1 of it; an ActionScript 3 movie gets a player of its own.
class RuffleEngine : public QObject, public Engine {
    Q_OBJECT
public:
    explicit RuffleEngine(QWidget *parent);
    ~RuffleEngine() override;

    QWidget *view() override;
    void setMovie(const QString &name, const QString &file) override;
    void play() override { post(QStringLiteral("qvHost.play()")); }
    void stop() override { post(QStringLiteral("qvHost.stop()")); }
    void setPresentation(const Presentation &presentation) override;
    QString callFunction(const QString &name, const QString &argument) override;
    QString getVariable(const QString &name) override;
    void setInputEnabled(bool enabled) override;
    void prepare(const QString &file) override;
    void setShown(bool shown) override;

    // Whether ActionScript 2 movies go through the warm shell (the default) or each gets a player of its own;
    // the benchmark compares the two.
    static void setShellEnabled(bool enabled);
    static bool shellEnabled();

    // How long a call waits for a page or movie that shows no progress at all. A loaded machine makes each
    // step slow, not this slow; only a page that has stopped gets the no-answer error.
    static constexpr int kStallTimeoutMs = 60000;
    // The largest movie played, by its unpacked length as its header declares it. A question movie is a few
    // screens of a simulated program and some script, at most a few MB unpacked; the engine holds about the
    // unpacked length for each movie loaded (and reads its whole file), so a movie past this, or a file
    // larger than this, is refused rather than loaded. The scheme serves no larger file, and the page counts
    // the files a movie loads itself with the movie.
    static constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;
    // The engine keeps part of every movie a player has loaded until the player goes: a question player gives
    // way to a new one after this many movies, or once its movies would pass kMaxMovieBytes together.
    static constexpr int kMoviesPerPlayer = 20;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QString shellFor(const SwfInfo &info);
    void loadHost();
    void post(const QString &script);
    QVariant evaluate(const QString &script, int timeoutMs, const QString &what);
    QVariantMap poll(const QString &script, const QString &what);
    // False when the application is exiting and runs no more events.
    bool waitForProgress(int timeoutMs);
    void progressed();
    void refuse(const QString &reason);
    // The page says the engine could not load that setMovie; told when it is still the control's movie.
    void refuseIfCurrent(int load);
    void guardChildren();

    QPointer<QWebEngineView> m_view;
    QWebChannel *m_channel = nullptr;
    HostBridge *m_bridge = nullptr;
    bool m_pageReady = false;
    QStringList m_pending;
    QString m_movieScript;
    // The latest setMovie: its number (the page names it when the load fails), file, and whether its failure
    // was told.
    int m_load = 0;
    QString m_loadFile;
    bool m_loadFailed = false;
    // How often the page's renderer ended while this load was the control's movie.
    int m_loadCrashes = 0;
    QString m_presentationScript;
    bool m_inputEnabled = true;
    bool m_shown = false;
    quint64 m_progress = 0;
    QList<QPointer<QEventLoop>> m_waiters;
};

} // namespace qv::flash
