# The platform-macro check must catch each question planted in tests/fixtures/platform_macros
# and pass the drivers, platform/compat and a mention in a comment (ctest `platform_macros_catch`).
include(${CMAKE_CURRENT_LIST_DIR}/check_catches.cmake)
expect_check_catches(WHAT "platform-macro check"
  CAUGHT
    "platform/core/asks_browser.h: #if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)"
    "platform/audio/asks_phone.cpp: #  elif defined(__ANDROID__)"
    "game/hud/asks_windows.cpp: #ifdef _WIN32"
    "platform/app/sdl_asks.cpp: #ifndef __APPLE__"
    "platform/app/app_main.cpp: #if defined(__EMSCRIPTEN__)"
  SOUND platform/app/desktop_main.cpp platform/app/web_main.cpp platform/compat/traits.h platform/core/mentions.cpp)
