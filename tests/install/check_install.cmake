# Installs the build to a prefix outside it and plays the headless chapter with the installed
# program from another working directory: the install must carry everything a run reads. Run by
# ctest as `installed_chapter` (-DBUILD=<build tree>).
string(RANDOM LENGTH 8 tag)
set(prefix "$ENV{TMPDIR}")
if(NOT prefix)
  set(prefix /tmp)
endif()
set(prefix "${prefix}/lab-install-${tag}")
file(REMOVE_RECURSE "${prefix}")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${prefix}")
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${err}")
endif()
foreach(wanted bin/lab share/lab/content/scenes.json share/lab/config/deployment.json share/lab/generated/sounds
               share/lab/generated/textures)
  if(NOT EXISTS "${prefix}/${wanted}")
    file(REMOVE_RECURSE "${prefix}")
    message(FATAL_ERROR "the install has no ${wanted}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${prefix}/elsewhere")
string(TIMESTAMP started "%s")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LAB_CONTENT --unset=LAB_GENERATED --unset=LAB_DEPLOYMENT
          LAB_LOG=debug ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen
          "${prefix}/bin/lab" --headless --autoplay --trace
  WORKING_DIRECTORY "${prefix}/elsewhere"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 900)
string(TIMESTAMP finished "%s")
file(REMOVE_RECURSE "${prefix}")

math(EXPR seconds "${finished} - ${started}")
string(FIND "${err}" "content from ${prefix}/share/lab/content" from_install)
string(FIND "${out}" "autoplay.done" done)
if(from_install EQUAL -1)
  message(FATAL_ERROR "the installed program did not read its own content:\n${err}")
endif()
if(NOT rc EQUAL 0 OR done EQUAL -1)
  string(LENGTH "${out}" length)
  math(EXPR tail_start "${length} - 3000")
  if(tail_start LESS 0)
    set(tail_start 0)
  endif()
  string(SUBSTRING "${out}" ${tail_start} -1 tail)
  message(FATAL_ERROR "the installed chapter did not end (exit ${rc}):\n${tail}\n${err}")
endif()
message(STATUS "installed chapter: exit 0, autoplay.done, ${seconds} s")
