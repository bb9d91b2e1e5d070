#pragma once
// Mesa keeps a few blocks it allocates while it starts (its EGL set-up, and llvmpipe's first
// draw), reached through JIT frames that no leak suppression can name. A sanitizer build does
// not count what SDL and the driver allocate inside a DriverStartup; only driver start-up and
// the renderer's warm-up frame run inside one.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

struct DriverStartup {
#if defined(__SANITIZE_ADDRESS__)
    DriverStartup() { __lsan_disable(); }
    ~DriverStartup() { __lsan_enable(); }
#else
    DriverStartup() {}
    ~DriverStartup() {}
#endif
    DriverStartup(const DriverStartup&) = delete;
    DriverStartup& operator=(const DriverStartup&) = delete;
};

} // namespace engine
