#pragma once

#include <QByteArray>
#include <QString>

namespace qv::swf {

// The movie that stays loaded in a Flash control and loads each movie into level 1, so that switching
// movies does not start a new engine. It registers the ExternalInterface functions qvLoad(url, token),
// qvUnload(), qvGet(name), qvPlay(), qvStop() and qvStage(scaleMode, align, quality), and sends the fscommand
// "quorvane:shell" when it runs, "quorvane:ready" (args: the token) when a loaded movie has run its first
// frame and "quorvane:failed" when a load failed.
QByteArray shellMovie(int width, int height, double frameRate = 24, quint32 background = 0xffffff);
// Throws qv::Error when the file cannot be written.
void writeShellMovie(const QString &path, int width, int height);

} // namespace qv::swf
