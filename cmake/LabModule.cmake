# lab_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine or game folder. Includes are rooted at the repository top, so
# every include line names its module: #include "platform/core/world.h".
function(lab_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(lab::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # The sanitizer build compiles the libraries in batches of sources, one compiler run each.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LAB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 16)
endfunction()
