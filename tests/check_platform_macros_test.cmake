# The platform-macro check must catch each question planted in tests/fixtures/platform_macros
# and pass the drivers, platform/compat and a mention in a comment (ctest `platform_macros_catch`).
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted platform questions")
endif()
set(caught
  "platform/core/asks_browser.h: #if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)"
  "platform/audio/asks_phone.cpp: #  elif defined(__ANDROID__)"
  "game/hud/asks_windows.cpp: #ifdef _WIN32"
  "platform/app/sdl_asks.cpp: #ifndef __APPLE__"
  "platform/app/app_main.cpp: #if defined(__EMSCRIPTEN__)")
set(missed "")
foreach(line ${caught})
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND missed "  not caught: ${line}\n")
  endif()
endforeach()
foreach(sound platform/app/desktop_main.cpp platform/app/web_main.cpp platform/compat/traits.h platform/core/mentions.cpp)
  string(FIND "${report}" "${sound}:" at)
  if(NOT at EQUAL -1)
    string(APPEND missed "  refused a sound file: ${sound}\n")
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "the platform-macro check on the fixture:\n${missed}its report:\n${report}")
endif()
