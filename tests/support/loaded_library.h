// Whether the process has a library loaded, without loading it.
#pragma once

#include <dlfcn.h>

inline bool isLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}
