#pragma once

namespace galerix {

// Runs the windowed program: creates the windows in their order, runs the
// event loop until the main window closes, and tidies up. Returns the exit code.
int runWindows(int &argc, char **argv);

} // namespace galerix
