# lab_module(<name> SOURCES ... [FOLDERS ...] [DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine folder (and one for the game). Include lines name the module:
# #include "platform/core/world.h". Each library publishes only its own folders, through a
# staged tree of links under the build folder (include/<name>/platform/core -> platform/core),
# so a file reaches another module's headers only by declaring that module in DEPS: PUBLIC
# when its headers include it, PRIVATE_DEPS when only its sources do.
# FOLDERS: the source folders (or single headers) it publishes; by default the folder of its
# CMakeLists.txt.
function(lab_stage_folders target)
  set(stage "${PROJECT_BINARY_DIR}/include/${target}")
  foreach(folder ${ARGN})
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH where "${PROJECT_SOURCE_DIR}" "${folder}")
    get_filename_component(parent "${stage}/${where}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${folder}" "${stage}/${where}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${stage}")
  else()
    target_include_directories(${target} PUBLIC "${stage}")
  endif()
endfunction()

function(lab_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FOLDERS;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(lab::${name} ALIAS ${name})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  lab_stage_folders(${name} ${ARG_FOLDERS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # The sanitizer build compiles the libraries in batches of sources, one compiler run each.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LAB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# lab_link_whole(<name> <libraries...>): an interface library that links them whole. Their
# components register themselves from their own .cpp, which nothing else names: the linker
# would drop those objects otherwise.
function(lab_link_whole name)
  add_library(${name} INTERFACE)
  set(files "")
  foreach(lib ${ARGN})
    target_link_libraries(${name} INTERFACE ${lib})
    string(APPEND files " $<TARGET_FILE:${lib}>")
  endforeach()
  # One option, so CMake does not fold the repeated --whole-archive flags together.
  target_link_options(${name} INTERFACE "SHELL:-Wl,--whole-archive${files} -Wl,--no-whole-archive")
endfunction()
