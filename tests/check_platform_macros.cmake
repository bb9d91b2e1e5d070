# Which files may ask the compiler what platform they are built for (cmake -DROOT=<tree> -P
# check_platform_macros.cmake): the platform drivers (platform/app/*_main.cpp) and
# platform/compat/ only. Everywhere else a platform's difference goes behind the driver's
# interface (platform/app/platform_driver.h) or into platform/compat. Run by ctest as
# `platform_macros` on the source tree, and on tests/fixtures/platform_macros by
# `platform_macros_catch`.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/code_files.cmake)
set(platform_macros "__EMSCRIPTEN|EMSCRIPTEN__|__ANDROID__|__IPHONEOS__|TARGET_OS_|__APPLE__|__MACH__|_WIN32|_WIN64|__CYGWIN__|__MINGW|__linux|__unix|__FreeBSD__|__OpenBSD__|__NetBSD__|__HAIKU__")
# A new platform's driver joins this list.
set(drivers platform/app/desktop_main.cpp platform/app/web_main.cpp)
set(problems "")
foreach(folder platform game tools tests bench)
  code_files(files "${ROOT}/${folder}")
  foreach(f ${files})
    file(RELATIVE_PATH name "${ROOT}" "${f}")
    if(name IN_LIST drivers OR name MATCHES "^platform/compat/" OR name MATCHES "^tests/fixtures/")
      continue()
    endif()
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)[ \t(]")
    foreach(line ${lines})
      if(line MATCHES "${platform_macros}")
        string(STRIP "${line}" line)
        string(APPEND problems "${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
fail_on_problems(problems "platform questions outside the drivers and platform/compat")
