#pragma once

#include <QString>

namespace qv::swf {

struct QuestionMovieSpec {
    int width = 800, height = 600; // 1024 x 768 for banks of base resolution class 2
    QString title;                 // short label of the task, ASCII or Chinese
    int taskKind = 0; // 0 select the right cell, 1 press the right menu item, 2 type into the right field
    int seed = 0;     // varies where the target lies
};

// Throws qv::Error (platform/Error.h) when the file cannot be written.
void writeMainMovie(const QString &path, int chapterCount, int examRoomCount);
void writeQuestionMovie(const QString &path, const QuestionMovieSpec &spec);
// The task that the question movie of this spec sets, as its task strip shows it.
QString questionTask(const QuestionMovieSpec &spec);
// A tiny movie for engine tests: on its first frame it registers the ExternalInterface function "echo" (sends
// the fscommand "echo" with its argument) and sends the fscommand "ready" with args "1".
void writeProbeMovie(const QString &path, int width = 200, int height = 150);

} // namespace qv::swf
