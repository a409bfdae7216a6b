#pragma once

#include <QByteArray>
#include <QString>

namespace qv::flash {

// The page one control shows: the Ruffle player and the host script the control drives (qvHost). Its
// scripts are files the page loads from the program's scheme (hostFile).
QString hostPage();
// A file of the host page under "/host/": its scripts, and the settings they start with; empty for any
// other name.
QByteArray hostFile(const QString &name);
// A page that only proves the web engine runs and the engine's script loads.
QString probePage();

} // namespace qv::flash
