// Looking for the game's main window on an X11 display. libX11 is loaded at
// run time, so the program still runs (and finds no window) on a machine
// without it or without a display. A window's class is its WM_CLASS
// property: a window matches when its instance name (res_name) or its class
// (res_class) equals the class name asked for, without regard to case, as
// Win32 window class names compare.
#include <dlfcn.h>

#include "platform/ascii.h"
#include "platform/backend.h"

namespace platform {
namespace native {
namespace {

// The few parts of the Xlib interface that are used, declared by hand so
// that the build needs no X11 development files.
using XDisplay = struct OpaqueDisplay;
using XWindow = unsigned long;
struct XClassHintRecord {
  char* res_name;
  char* res_class;
};
using XErrorHandlerFn = int (*)(XDisplay*, void*);

struct Xlib {
  XDisplay* (*openDisplay)(const char*);
  int (*closeDisplay)(XDisplay*);
  XWindow (*defaultRootWindow)(XDisplay*);
  int (*queryTree)(XDisplay*, XWindow, XWindow*, XWindow*, XWindow**,
                   unsigned int*);
  int (*getClassHint)(XDisplay*, XWindow, XClassHintRecord*);
  int (*free)(void*);
  XErrorHandlerFn (*setErrorHandler)(XErrorHandlerFn);
};

template <typename T>
bool Bind(void* library, const char* name, T* function) {
  void* symbol = dlsym(library, name);
  *function = reinterpret_cast<T>(symbol);
  return symbol != nullptr;
}

// Loads libX11 once; null when it is missing or incomplete.
const Xlib* LoadXlib() {
  static Xlib xlib;
  static int state = 0;  // 0 not tried, 1 loaded, 2 unavailable
  if (state == 0) {
    state = 2;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library && Bind(library, "XOpenDisplay", &xlib.openDisplay) &&
        Bind(library, "XCloseDisplay", &xlib.closeDisplay) &&
        Bind(library, "XDefaultRootWindow", &xlib.defaultRootWindow) &&
        Bind(library, "XQueryTree", &xlib.queryTree) &&
        Bind(library, "XGetClassHint", &xlib.getClassHint) &&
        Bind(library, "XFree", &xlib.free) &&
        Bind(library, "XSetErrorHandler", &xlib.setErrorHandler))
      state = 1;
  }
  return state == 1 ? &xlib : nullptr;
}

// Windows can vanish between listing and asking for their class; such
// errors are expected and must not end the process (Xlib's default).
int IgnoreXError(XDisplay*, void*) { return 0; }

bool HasClass(const Xlib& x, XDisplay* display, XWindow window,
              const char* className) {
  XClassHintRecord hint = {nullptr, nullptr};
  if (x.getClassHint(display, window, &hint) == 0) return false;
  bool match =
      (hint.res_name && ascii::EqualNoCase(hint.res_name, className)) ||
      (hint.res_class && ascii::EqualNoCase(hint.res_class, className));
  if (hint.res_name) x.free(hint.res_name);
  if (hint.res_class) x.free(hint.res_class);
  return match;
}

}  // namespace

// The top-level windows are the children of the root window; under a window
// manager those are frames, and the program's own window is a child of its
// frame, so one level below the root's children is searched as well.
bool FindTopLevelWindow(const char* className) {
  if (className == nullptr || className[0] == '\0') return false;
  const Xlib* x = LoadXlib();
  if (x == nullptr) return false;
  XDisplay* display = x->openDisplay(nullptr);
  if (display == nullptr) return false;
  XErrorHandlerFn previous = x->setErrorHandler(IgnoreXError);
  bool found = false;
  XWindow root = x->defaultRootWindow(display);
  XWindow rootReturn = 0;
  XWindow parentReturn = 0;
  XWindow* children = nullptr;
  unsigned int count = 0;
  if (x->queryTree(display, root, &rootReturn, &parentReturn, &children,
                   &count) != 0) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (HasClass(*x, display, children[i], className)) {
        found = true;
        break;
      }
      XWindow* inner = nullptr;
      unsigned int innerCount = 0;
      if (x->queryTree(display, children[i], &rootReturn, &parentReturn, &inner,
                       &innerCount) == 0)
        continue;
      for (unsigned int k = 0; k < innerCount && !found; ++k)
        found = HasClass(*x, display, inner[k], className);
      if (inner) x->free(inner);
    }
    if (children) x->free(children);
  }
  x->closeDisplay(display);
  x->setErrorHandler(previous);
  return found;
}

}  // namespace native
}  // namespace platform
