#pragma once

#include <QString>

namespace qv::flash {

// The page one control shows: the Ruffle player and the host script the control drives (qvHost).
QString hostPage();
// A page that only proves the web engine runs and the engine's script loads.
QString probePage();

} // namespace qv::flash
