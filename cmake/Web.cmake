# The web build (emcmake cmake, driven by scripts/web.sh): the host's packages are replaced by
# libraries built for emscripten (LAB_WEB_PREFIX, from scripts/web_libs.sh), header-only
# libraries reached through links (never /usr/include itself: those are host C headers), and
# the content the host build generated (LAB_WEB_GENERATED), since the generators must run on the
# build machine.
set(LAB_WEB_PREFIX "" CACHE PATH "SDL2, Bullet and Recast/Detour built for emscripten")
set(LAB_WEB_GENERATED "" CACHE PATH "The generated content (textures, sounds) to package")
set(LAB_WEB_PACKAGE "" CACHE PATH "Folder whose content is packaged with the game")
if(NOT IS_DIRECTORY "${LAB_WEB_PREFIX}")
  message(FATAL_ERROR "LAB_WEB_PREFIX must name the web libraries' prefix (scripts/web.sh sets it)")
endif()
set(LAB_TESTS OFF CACHE BOOL "" FORCE)
set(LAB_BENCH OFF CACHE BOOL "" FORCE)

list(APPEND CMAKE_FIND_ROOT_PATH "${LAB_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${LAB_WEB_PREFIX}")
link_directories("${LAB_WEB_PREFIX}/lib")
# Emscripten's sysroot has an SDL2 package of its own that would fetch a port from the network.
set(SDL2_DIR "${LAB_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)

set(LAB_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${LAB_WEB_HOST_HEADERS}")
foreach(dir glm nlohmann stb)
  file(CREATE_LINK "/usr/include/${dir}" "${LAB_WEB_HOST_HEADERS}/${dir}" SYMBOLIC)
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${LAB_WEB_HOST_HEADERS}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${LAB_WEB_HOST_HEADERS}")
# Single-threaded: nothing to link.
add_library(Threads::Threads INTERFACE IMPORTED)

# WebAssembly's own exceptions: emscripten's JavaScript ones send every call in a function with
# destructors through a JavaScript trampoline. The libraries in the prefix are built the same way.
# Clang 14's libc++ 13 lacks <coroutine> and <source_location>; compat/ fills in.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option -Wno-unused-private-field)
add_link_options(-fwasm-exceptions)
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/platform/compat/include")

add_library(lab_web_stb STATIC "${PROJECT_SOURCE_DIR}/platform/compat/stb_implementations.c")
target_include_directories(lab_web_stb PRIVATE "${LAB_WEB_HOST_HEADERS}/stb")
target_compile_options(lab_web_stb PRIVATE -w)

# pkg-config answers for the modules' pkg_check_modules: emscripten's own OpenAL and WebGL, the
# stb headers with the implementations above, and the prefix's Bullet.
set(LAB_WEB_PC "${CMAKE_BINARY_DIR}/web-pkgconfig")
file(MAKE_DIRECTORY "${LAB_WEB_PC}")
file(WRITE "${LAB_WEB_PC}/openal.pc" "Name: openal\nDescription: emscripten's OpenAL over Web Audio\nVersion: 1.1\nLibs: -lopenal\nCflags:\n")
file(WRITE "${LAB_WEB_PC}/epoxy.pc" "Name: epoxy\nDescription: WebGL2 (GLES 3.0) through emscripten\nVersion: 1.5\nLibs:\nCflags:\n")
file(WRITE "${LAB_WEB_PC}/stb.pc" "Name: stb\nDescription: stb headers\nVersion: 0.0\nLibs:\nCflags: -I${LAB_WEB_HOST_HEADERS}/stb\n")
set(ENV{PKG_CONFIG_LIBDIR} "${LAB_WEB_PC}:${LAB_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
