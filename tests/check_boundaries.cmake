# Who may include whom, folder by folder (cmake -DROOT=<tree> -P check_boundaries.cmake):
#   game/      platform/ and game/ only, never the driver (platform/app/), and none of the
#              libraries the engine wraps
#   main/      the program: what ships (game/, platform/), never tools/, tests/ or bench/
#   platform/  never game/, tools/, tests/ or bench/
#   tools/     nothing that ships (game/, platform/): build-time programs stand apart
#   tests/, bench/  anything
# and nowhere a "../" path that would walk round the rules. Every other top folder holding code
# is refused until it has a rule here. Run by ctest as `code_boundaries` on the source tree, and
# on tests/fixtures/boundaries by `code_boundaries_catch`. Inside platform/ the build itself keeps
# each module to the modules it declares (cmake/LabModule.cmake).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/code_files.cmake)
set(wrapped_libraries "SDL|bullet|Bt[A-Z]|btBullet|Recast|Detour|AL/|GLES|GL/|epoxy|stb_|glad")
set(problems "")

function(check_folder folder)
  cmake_parse_arguments(ARG "" "" "ALLOWED;REFUSED;REFUSED_PATHS;REFUSED_LIBRARIES" ${ARGN})
  code_files(files "${ROOT}/${folder}")
  foreach(f ${files})
    file(RELATIVE_PATH name "${ROOT}" "${f}")
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
        continue()
      endif()
      set(kind "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      set(why "")
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        set(why "a \"..\" path")
      elseif(ARG_REFUSED_LIBRARIES AND path MATCHES "${ARG_REFUSED_LIBRARIES}")
        set(why "a library the engine wraps")
      elseif(ARG_REFUSED_PATHS AND kind STREQUAL "\"" AND path MATCHES "^(${ARG_REFUSED_PATHS})")
        set(why "${CMAKE_MATCH_1}, which ${folder}/ never includes")
      elseif(kind STREQUAL "\"" AND path MATCHES "^([a-z_]+)/")
        set(top "${CMAKE_MATCH_1}")
        if(ARG_ALLOWED AND NOT top IN_LIST ARG_ALLOWED)
          list(JOIN ARG_ALLOWED "/ and " allowed)
          set(why "${top}/, and ${folder}/ includes only ${allowed}/")
        elseif(top IN_LIST ARG_REFUSED)
          set(why "${top}/, which ${folder}/ never includes")
        endif()
      endif()
      if(why)
        string(APPEND problems "${name}: ${line}: ${why}\n")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check_folder(game ALLOWED game platform REFUSED_PATHS "platform/app/" REFUSED_LIBRARIES "${wrapped_libraries}")
check_folder(main ALLOWED game platform)
check_folder(platform REFUSED game tools tests bench)
check_folder(tools REFUSED game platform)
set(free_folders tests bench)

# A folder of code with no rule would slip past every check. Build trees are not code.
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(top ${tops})
  if(NOT IS_DIRECTORY "${ROOT}/${top}" OR top MATCHES "^\\." OR EXISTS "${ROOT}/${top}/CMakeCache.txt"
     OR top MATCHES "^(game|main|platform|tools)$" OR top IN_LIST free_folders)
    continue()
  endif()
  code_files(code "${ROOT}/${top}")
  if(code)
    string(APPEND problems "${top}/: a folder of code that no rule covers\n")
  endif()
endforeach()
fail_on_problems(problems "includes across the folders' boundaries")
