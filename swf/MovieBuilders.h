/*
 * Declares the builders that return finished movie bytes for the main menu, a question and a
 * probe, plus the helper that registers a function the host can call.
 */
#pragma once

#include "swf/Actions.h"
#include "swf/Movies.h"

#include <QByteArray>

namespace qv::swf {

QByteArray buildMainMovie(int chapterCount, int examRoomCount);
QByteArray buildQuestionMovie(const QuestionMovieSpec &spec);
QByteArray buildProbeMovie(int width, int height);

// flash.external.ExternalInterface.addCallback(name, null, function(params) { body })
void addExternalCallback(Actions &a, const QString &name, const QStringList &params, const Actions &body);

} // namespace qv::swf
