// What a window manager sends when a window's close button is pressed, for a test under an X
// server that has no window manager. Kept apart from the tests: Xlib's macros clash with them.
#pragma once

#include <string>

namespace lumora::host {

// Sends WM_DELETE_WINDOW to the window on display; false when the display does not open.
bool CloseWindow(const std::string& display, unsigned long window);

} // namespace lumora::host
