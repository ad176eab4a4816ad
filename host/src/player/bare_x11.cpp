/*
 * Sizes an SDL window's X window to its display with direct Xlib calls. It returns without a
 * change as soon as one test fails: the window is not on X11, a window manager runs, or the
 * display's bounds are not known.
 */
#include "player/bare_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lumora::host {

namespace {

// A window manager that follows the desktop conventions names its own window on the root.
bool WindowManagerRuns(Display* display) {
    // True looks the atom up without creating it; if no client has ever named it, no root property
    // can carry it.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    // Asking for a missing property also returns Success, with type None, so the status alone
    // proves nothing.
    const bool runs = status == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return runs;
}

} // namespace

void CoverDisplayWithoutWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it is set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    if (WindowManagerRuns(display)) {
        return;
    }
    SDL_Rect bounds{};
    const int index = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0) {
        return;
    }
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y,
                      static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
}

} // namespace lumora::host
