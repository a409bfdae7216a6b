#pragma once

#include "platform/flash/FlashEngine.h"

#include <QList>
#include <QWidget>
#include <memory>

// Stands in for the Flash Player control: Movie, Play, Stop, WMode, Quality, ScaleMode, SAlign, GetVariable,
// CallFunction and the FSCommand event; setEnabled(false) keeps mouse and keys away from the movie.
class TShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget *parent = nullptr);
    ~TShockwaveFlash() override;

    QString Movie() const { return m_movie; }
    // Loads the file; a name of no file leaves the control empty and raises nothing.
    void setMovie(const QString &name);
    // Warms the engine for movies like this one; shows nothing and leaves Movie as it is.
    void prepare(const QString &name);
    void Play();
    void Stop();

    QString WMode() const { return m_presentation.wmode; }
    void setWMode(const QString &mode);
    QString Quality() const { return m_presentation.quality; }
    void setQuality(const QString &quality);
    int ScaleMode() const { return static_cast<int>(m_presentation.scale); }
    void setScaleMode(int mode);
    // "ShowAll", "NoBorder", "ExactFit" or "NoScale".
    void setScale(const QString &scale);
    QString SAlign() const { return m_presentation.align; }
    void setSAlign(const QString &align);

    QString GetVariable(const QString &name);
    // Takes the ExternalInterface request text and calls the movie's function with its one argument. A movie
    // that cannot be played has been reported once: a call to it does nothing and returns an empty reply. So
    // has one that offers no such function, once the engine has waited for it: it is reported like one that
    // cannot be played, and not asked again in this showing.
    QString CallFunction(const QString &request);
    // Reports the Movie just set as one that cannot be played, as the engine reports one it cannot load: for
    // a movie of the installation whose file is missing (the control takes its name as an unload).
    void failMovie(const QString &file, const QString &reason);
    // Whether the Movie set last was reported as one that cannot be played.
    bool movieFailed() const { return m_movieFailed; }
    // The movie is shown anew (a question presented, the window shown): a movie reported before is told again
    // when it fails now. Within one showing a movie is told once, however often it is loaded again.
    void beginShowing();

    qv::flash::Engine *engine() const { return m_engine.get(); }
    // The absolute path that a Movie name stands for; empty when it names no file.
    static QString resolveMovie(const QString &name);

signals:
    // Delivered from the event loop, never from inside the engine.
    void FSCommand(const QString &command, const QString &args);
    // Once for a Movie whose file cannot be played (cut short, no movie, refused by the engine); file is its
    // absolute path, reason says why in the candidate's language. Delivered like FSCommand. The same file
    // loaded again in the same showing (a demonstration reloads its movie) is not reported again, and what
    // is asked of it says nothing.
    void MovieFailed(const QString &file, const QString &reason);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What the engine told, in order: a command, or a failed load.
    struct Notice {
        bool failure = false;
        QString first, second;
    };
    void queueNotice(Notice notice);
    void movieFailedNow(const QString &file, const QString &reason);
    void deliverCommands();
    template <typename F> auto whileWaiting(F &&call);

    std::unique_ptr<qv::flash::Engine> m_engine;
    QString m_movie;
    // The file of the Movie, and how many Movies were set.
    QString m_file;
    quint64 m_loads = 0;
    qv::flash::Presentation m_presentation;
    QList<Notice> m_commands;
    bool m_movieFailed = false;
    // The file whose failure was told last; forgotten at a new showing or once another file is loaded.
    QString m_toldFailure;
    int m_busy = 0;
    bool m_deliveryQueued = false;
};
