// An X server without a window manager (a kiosk, a bare test display) acts on no fullscreen
// request: SDL then takes the window for one that covers the display while the X window keeps
// its size. There the window is moved and sized to cover the display directly.
#pragma once

#include <SDL.h>

namespace lumora::host {

// After SDL_SetWindowFullscreen: on X11 with no window manager running, makes the X window cover
// the window's display. Does nothing elsewhere.
void CoverDisplayWithoutWindowManager(SDL_Window* window);

} // namespace lumora::host
