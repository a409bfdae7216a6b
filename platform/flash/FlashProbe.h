#pragma once

namespace qv::flash {

// Proves that the Flash engine is installed and can start: its files are present and a web page of the
// program's profile comes up and runs its script. Raises EngineMissingError when not. Needs the QApplication.
void FlashProbe();

} // namespace qv::flash
