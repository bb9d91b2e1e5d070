# The boundary check must catch each include planted in tests/fixtures/boundaries and pass its
# sound files (ctest `code_boundaries_catch`).
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted includes")
endif()
set(caught
  "platform/core/reaches_up.cpp: #include \"game/hub.h\": game/, which platform/ never includes"
  "platform/core/walks_round.cpp: #include \"../../game/hub.h\": a \"..\" path"
  "game/level/uses_tool.cpp: #include \"tools/gen/gen.h\": tools/, and game/ includes only game/ and platform/"
  "game/hud/wraps_library.cpp: #include <btBulletDynamicsCommon.h>: a library the engine wraps"
  "tools/gen/uses_engine.cpp: #include \"platform/core/world.h\": platform/, which tools/ never includes"
  "game/shell/uses_driver.cpp: #include \"platform/app/app_main.h\": platform/app/, which game/ never includes"
  "main/uses_tests.cpp: #include \"tests/support/test_world.h\": tests/, and main/ includes only game/ and platform/"
  "stray/: a folder of code that no rule covers")
set(missed "")
foreach(line ${caught})
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND missed "  not caught: ${line}\n")
  endif()
endforeach()
foreach(sound platform/core/sound.cpp game/level/sound.cpp main/main.cpp tools/gen/gen.cpp tests/game/any.cpp bench/any.cpp)
  string(FIND "${report}" "${sound}:" at)
  if(NOT at EQUAL -1)
    string(APPEND missed "  refused a sound file: ${sound}\n")
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "the boundary check on the fixture:\n${missed}its report:\n${report}")
endif()
