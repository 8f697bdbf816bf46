// Preloaded into the program by the repeated Wayland rows: the main thread
// waits a moment before it destroys a wl_callback. Hiding the window while
// a frame is on its way destroyed the pending frame callback there, while
// Qt 6.4's frame-callback thread could destroy it too; the moment widens
// that race from microseconds to most of the runs that reach it, where
// libwayland then aborts on the twice-dropped reference. Other threads, and
// every other object, pass straight through.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

struct wl_proxy;

namespace {

// libwayland is loaded by then, with Qt's platform plugin, in the plugin's
// own scope, where RTLD_NEXT does not look.
void* libwayland(const char* name) {
    static void* const library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    return dlsym(library, name);
}

} // namespace

extern "C" void wl_proxy_destroy(wl_proxy* proxy) {
    using Destroy = void (*)(wl_proxy*);
    using ClassName = const char* (*)(wl_proxy*);
    static const auto destroy = reinterpret_cast<Destroy>(libwayland("wl_proxy_destroy"));
    static const auto className = reinterpret_cast<ClassName>(libwayland("wl_proxy_get_class"));
    if (gettid() == getpid() && std::strcmp(className(proxy), "wl_callback") == 0) {
        const timespec moment{0, 30'000'000};
        nanosleep(&moment, nullptr);
    }
    destroy(proxy);
}
