# Phone builds only (Android through the NDK, iOS through Xcode): the libraries the desktop takes from
# Debian's packages, made for the phone. SDL2 and its three companions and Box2D build from their source
# trees beside the game; SQLite, libcurl, OpenSSL and FFmpeg come from a prefix built for the target ABI
# (README, "Phone builds"). They are wrapped in the target names the desktop's pkg-config lookup gives,
# so platform/ and the game link exactly as on the desktop.

set(WOBBLE_PHONE_SOURCES "" CACHE PATH
  "Folder holding the unpacked source trees SDL2, SDL2_ttf, SDL2_image, SDL2_mixer and box2d")
set(WOBBLE_PHONE_PREFIX "" CACHE PATH
  "Folder with one prefix (include/, lib/) per ABI holding sqlite3, curl, OpenSSL and FFmpeg built for it")
# Not /usr/include itself: the desktop's C headers must not shadow the phone's sysroot.
set(WOBBLE_JSON_INCLUDE "${WOBBLE_PHONE_PREFIX}/common/include" CACHE PATH
  "Folder holding nlohmann/json.hpp (header only, copied from the desktop's nlohmann-json3-dev)")

if(NOT IS_DIRECTORY "${WOBBLE_PHONE_SOURCES}/SDL2")
  message(FATAL_ERROR "Phone build: set WOBBLE_PHONE_SOURCES to the folder with the SDL2, SDL2_ttf, "
                      "SDL2_image, SDL2_mixer and box2d source trees (README, \"Phone builds\")")
endif()

if(ANDROID)
  set(WOBBLE_PHONE_ABI "${ANDROID_ABI}")
  # SDLActivity loads SDL2 and the game as shared libraries.
  set(WOBBLE_SDL_SHARED ON)
else()
  set(WOBBLE_PHONE_ABI "ios-${CMAKE_OSX_ARCHITECTURES}")
  set(WOBBLE_SDL_SHARED OFF)
endif()
set(WOBBLE_ABI_PREFIX "${WOBBLE_PHONE_PREFIX}/${WOBBLE_PHONE_ABI}")
if(NOT EXISTS "${WOBBLE_ABI_PREFIX}/include/sqlite3.h")
  message(FATAL_ERROR "Phone build: ${WOBBLE_ABI_PREFIX} holds no sqlite3 (set WOBBLE_PHONE_PREFIX)")
endif()
# The NDK and iOS toolchains look for libraries inside their sysroot only.
list(APPEND CMAKE_FIND_ROOT_PATH "${WOBBLE_ABI_PREFIX}")
set(OPENSSL_ROOT_DIR "${WOBBLE_ABI_PREFIX}")
set(OPENSSL_USE_STATIC_LIBS ON)

# SDL2 and its companions, each with the codecs the game uses built in (PNG, SVG; WAV, OGG; FreeType
# and HarfBuzz for Thai shaping) and nothing it does not.
set(SDL_SHARED ${WOBBLE_SDL_SHARED} CACHE BOOL "" FORCE)
if(WOBBLE_SDL_SHARED)
  set(SDL_STATIC OFF CACHE BOOL "" FORCE)
else()
  set(SDL_STATIC ON CACHE BOOL "" FORCE)
endif()
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${WOBBLE_PHONE_SOURCES}/SDL2 ${CMAKE_BINARY_DIR}/phone/SDL2 EXCLUDE_FROM_ALL)
set(BUILD_SHARED_LIBS ${WOBBLE_SDL_SHARED})
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_HARFBUZZ ON CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
add_subdirectory(${WOBBLE_PHONE_SOURCES}/SDL2_ttf ${CMAKE_BINARY_DIR}/phone/SDL2_ttf EXCLUDE_FROM_ALL)
set(SDL2IMAGE_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2IMAGE_SAMPLES OFF CACHE BOOL "" FORCE)
foreach(format AVIF JXL TIF WEBP)
  set(SDL2IMAGE_${format} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${WOBBLE_PHONE_SOURCES}/SDL2_image ${CMAKE_BINARY_DIR}/phone/SDL2_image EXCLUDE_FROM_ALL)
set(SDL2MIXER_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
foreach(format FLAC MOD MIDI OPUS MP3)
  set(SDL2MIXER_${format} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${WOBBLE_PHONE_SOURCES}/SDL2_mixer ${CMAKE_BINARY_DIR}/phone/SDL2_mixer EXCLUDE_FROM_ALL)
set(BUILD_SHARED_LIBS OFF)
set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
add_subdirectory(${WOBBLE_PHONE_SOURCES}/box2d ${CMAKE_BINARY_DIR}/phone/box2d EXCLUDE_FROM_ALL)

# The desktop's target names over the phone's libraries.
function(wobble_phone_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
if(WOBBLE_SDL_SHARED)
  wobble_phone_target(PkgConfig::SDL2 SDL2::SDL2)
else()
  wobble_phone_target(PkgConfig::SDL2 SDL2::SDL2-static)
endif()
wobble_phone_target(PkgConfig::SDL2_TTF SDL2_ttf::SDL2_ttf)
wobble_phone_target(PkgConfig::SDL2_IMAGE SDL2_image::SDL2_image)
wobble_phone_target(PkgConfig::SDL2_MIXER SDL2_mixer::SDL2_mixer)
if(NOT TARGET box2d::box2d)
  add_library(box2d::box2d ALIAS box2d)
endif()

function(wobble_prefix_target name)
  set(paths)
  foreach(lib IN LISTS ARGN)
    set(path "${WOBBLE_ABI_PREFIX}/lib/lib${lib}.a")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "Phone build: ${path} is missing (README, \"Phone builds\")")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} INTERFACE "${WOBBLE_ABI_PREFIX}/include")
  target_link_libraries(${name} INTERFACE ${paths})
endfunction()
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
wobble_prefix_target(PkgConfig::SQLITE3 sqlite3)
wobble_prefix_target(PkgConfig::CURL curl)
target_link_libraries(PkgConfig::CURL INTERFACE OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
# FFmpeg's libraries in link order: a library before the ones it needs.
wobble_prefix_target(PkgConfig::FFMPEG avformat avcodec swscale avutil)
target_link_libraries(PkgConfig::FFMPEG INTERFACE ZLIB::ZLIB)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${WOBBLE_JSON_INCLUDE}")
