# The boundary check must catch each include planted in tests/fixtures/boundaries and pass its
# sound files (ctest `code_boundaries_catch`).
include(${CMAKE_CURRENT_LIST_DIR}/check_catches.cmake)
expect_check_catches(WHAT "boundary check"
  CAUGHT
    "platform/core/reaches_up.cpp: #include \"game/hub.h\": game/, which platform/ never includes"
    "platform/core/walks_round.cpp: #include \"../../game/hub.h\": a \"..\" path"
    "game/level/uses_tool.cpp: #include \"tools/gen/gen.h\": tools/, and game/ includes only game/ and platform/"
    "game/hud/wraps_library.cpp: #include <btBulletDynamicsCommon.h>: a library the engine wraps"
    "tools/gen/uses_engine.cpp: #include \"platform/core/world.h\": platform/, which tools/ never includes"
    "game/shell/uses_driver.cpp: #include \"platform/app/app_main.h\": platform/app/, which game/ never includes"
    "main/uses_tests.cpp: #include \"tests/support/test_world.h\": tests/, and main/ includes only game/ and platform/"
    "stray/: a folder of code that no rule covers"
  SOUND platform/core/sound.cpp game/level/sound.cpp main/main.cpp tools/gen/gen.cpp tests/game/any.cpp bench/any.cpp)
