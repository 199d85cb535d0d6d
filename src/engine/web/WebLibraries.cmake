# The libraries of the web player, from the prefix scripts/build-web prepares with Emscripten
# (CORVANE_WEB_PREFIX), under the target names the native build gets from pkg-config and CMake.
set(CORVANE_WEB_PREFIX "" CACHE PATH "prefix holding the web player's libraries")
set(CORVANE_WEB_HEADERS "" CACHE PATH "folder holding the header-only libraries for the web player")
if(NOT EXISTS "${CORVANE_WEB_PREFIX}/include/SDL2/SDL.h")
  message(FATAL_ERROR "CORVANE_WEB_PREFIX (\"${CORVANE_WEB_PREFIX}\") holds no SDL2 built for the "
                      "web: build it with scripts/build-web")
endif()
if(NOT EXISTS "${CORVANE_WEB_HEADERS}/nlohmann/json.hpp" OR NOT EXISTS "${CORVANE_WEB_HEADERS}/CLI/CLI.hpp")
  message(FATAL_ERROR "CORVANE_WEB_HEADERS (\"${CORVANE_WEB_HEADERS}\") lacks nlohmann/ or CLI/")
endif()

# Exceptions are caught in the game's code: Emscripten leaves them out unless asked. The
# WebAssembly instructions for them (not the JavaScript emulation, which routes every call that may
# throw through JavaScript) need Chromium 95, Firefox 100 or Safari 15.2 or later.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
# <coroutine> is the one standard header the web build's library lacks.
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/compat")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${CORVANE_WEB_HEADERS}")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${CORVANE_WEB_HEADERS}")

set(web_lib "${CORVANE_WEB_PREFIX}/lib")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE "${CORVANE_WEB_PREFIX}/include"
  "${CORVANE_WEB_PREFIX}/include/SDL2" "${CORVANE_WEB_PREFIX}/include/freetype2")
# In link order: each library before those it uses.
foreach(lib SDL2_ttf SDL2_mixer SDL2_image SDL2 freetype vorbisfile vorbis ogg)
  if(NOT EXISTS "${web_lib}/lib${lib}.a")
    message(FATAL_ERROR "${web_lib}/lib${lib}.a is missing: rebuild with scripts/build-web")
  endif()
  target_link_libraries(PkgConfig::SDL2 INTERFACE "${web_lib}/lib${lib}.a")
endforeach()

# Components register themselves from their own sources, so libraries are linked whole; CMake
# knows how to ask that of the desktop linkers only. Emscripten's linker takes the same flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
