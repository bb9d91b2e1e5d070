#include "platform/app/browser_page.h"

#include <emscripten.h>

namespace engine::browser {

void firstFrameDrawn() {
    EM_ASM({
        if (Module.onFirstFrame) Module.onFirstFrame();
    });
}

void runEnded(int code) {
    EM_ASM({
        if (Module.onRunEnded) Module.onRunEnded($0);
    }, code);
}

} // namespace engine::browser
