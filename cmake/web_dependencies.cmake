# The libraries of the WebAssembly build, compiled from source with Emscripten: SDL2, FreeType
# and SDL2_ttf, Bullet, Recast/Detour, at the versions the native build links from Debian. The
# archives come through cmake/third_party.cmake (a folder, or a checked download) and are
# configured and compiled once under the build folder, then reused.

# Header-only libraries come from the machine's Debian packages, each folder on its own (never
# the whole of /usr/include, whose headers are the native system's).
set(REDLIGHT_WEB_HEADERS "${CMAKE_BINARY_DIR}/system-headers")
foreach(dir nlohmann glm CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/bootstrap")
  endif()
  file(MAKE_DIRECTORY "${REDLIGHT_WEB_HEADERS}")
  file(CREATE_LINK "/usr/include/${dir}" "${REDLIGHT_WEB_HEADERS}/${dir}" SYMBOLIC)
endforeach()

set(debian_pool "https://deb.debian.org/debian/pool/main")
rl_third_party_source(sdl2 libsdl2_2.26.5+dfsg.orig.tar.gz
                      b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3
                      "${debian_pool}/libs/libsdl2/libsdl2_2.26.5+dfsg.orig.tar.gz")
rl_third_party_source(sdl2_ttf libsdl2-ttf_2.20.1+dfsg.orig.tar.xz
                      89a5712f569ef3444b3388561eaa3cfa2ddfe2551c3146efac774a88c2e2e8af
                      "${debian_pool}/libs/libsdl2-ttf/libsdl2-ttf_2.20.1+dfsg.orig.tar.xz")
rl_third_party_source(freetype freetype_2.12.1+dfsg.orig.tar.xz
                      7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1
                      "${debian_pool}/f/freetype/freetype_2.12.1+dfsg.orig.tar.xz")
rl_third_party_source(bullet bullet_3.24+dfsg.orig.tar.xz
                      43c1edae2024ba18bb5d7bfd3bb2394b066a79151a29789504a2d8efcdc333d7
                      "${debian_pool}/b/bullet/bullet_3.24+dfsg.orig.tar.xz")
if(REDLIGHT_THIRD_PARTY_DIR)
  rl_third_party_source(recast recastnavigation-e75adf8.tar.xz
                        fd4196742cc5764a48e7d9d873752b0a9a17855a5d10c4e2297732d59e48299d unused)
else()
  # Upstream publishes no archive of this commit; the commit id is the checksum.
  FetchContent_Declare(recast GIT_REPOSITORY https://github.com/recastnavigation/recastnavigation.git
                       GIT_TAG e75adf8)
  FetchContent_GetProperties(recast)
  if(NOT recast_POPULATED)
    FetchContent_Populate(recast)
  endif()
endif()

# SDL2 from its sources with its own configuration header for Emscripten (SDL_config.h picks
# SDL_config_emscripten.h): the drivers that header names and the generic parts. Its CMake
# configure spends minutes probing a compiler whose answers that header already holds.
set(sdl "${sdl2_SOURCE_DIR}/src")
set(sdl_globs "${sdl}/*.c")
foreach(dir atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
            filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten loadso/dlopen
            locale locale/emscripten misc misc/emscripten power power/emscripten render
            render/opengles2 render/software sensor sensor/dummy stdlib thread thread/generic
            timer timer/unix video video/emscripten video/yuv2rgb libm)
  list(APPEND sdl_globs "${sdl}/${dir}/*.c")
endforeach()
file(GLOB sdl_sources ${sdl_globs})
add_library(rl_web_sdl2_static STATIC ${sdl_sources})
target_include_directories(rl_web_sdl2_static SYSTEM BEFORE PUBLIC "${sdl2_SOURCE_DIR}/include")
target_compile_options(rl_web_sdl2_static PRIVATE -w)

# FreeType with no optional codecs: the game renders one TrueType font.
foreach(dep ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${dep} ON CACHE BOOL "" FORCE)
endforeach()
add_subdirectory("${freetype_SOURCE_DIR}" "${freetype_BINARY_DIR}" EXCLUDE_FROM_ALL)

# SDL2_ttf is one C file.
add_library(rl_web_sdl2_ttf STATIC "${sdl2_ttf_SOURCE_DIR}/SDL_ttf.c")
target_include_directories(rl_web_sdl2_ttf SYSTEM PUBLIC "${sdl2_ttf_SOURCE_DIR}")
target_compile_definitions(rl_web_sdl2_ttf PRIVATE TTF_USE_HARFBUZZ=0)
target_link_libraries(rl_web_sdl2_ttf PUBLIC rl_web_sdl2_static freetype)

# Bullet's collision, dynamics and linear maths from its own single-file builds.
add_library(rl_web_bullet STATIC "${bullet_SOURCE_DIR}/src/btLinearMathAll.cpp"
                                 "${bullet_SOURCE_DIR}/src/btBulletCollisionAll.cpp"
                                 "${bullet_SOURCE_DIR}/src/btBulletDynamicsAll.cpp")
target_include_directories(rl_web_bullet SYSTEM PUBLIC "${bullet_SOURCE_DIR}/src")
target_compile_options(rl_web_bullet PRIVATE -w)

foreach(lib Recast Detour DetourCrowd)
  file(GLOB sources "${recast_SOURCE_DIR}/${lib}/Source/*.cpp")
  add_library(rl_web_${lib} STATIC ${sources})
  target_include_directories(rl_web_${lib} SYSTEM PUBLIC "${recast_SOURCE_DIR}/${lib}/Include")
  target_compile_options(rl_web_${lib} PRIVATE -w)
endforeach()
target_link_libraries(rl_web_Detour PUBLIC rl_web_Recast)
target_link_libraries(rl_web_DetourCrowd PUBLIC rl_web_Detour)

# stb_image_write's implementation (Debian ships it compiled in libstb.so).
file(WRITE "${CMAKE_BINARY_DIR}/stb_image_write.c"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n")
add_library(rl_web_stb STATIC "${CMAKE_BINARY_DIR}/stb_image_write.c")
target_include_directories(rl_web_stb SYSTEM PUBLIC "${REDLIGHT_WEB_HEADERS}")

# The same target names the native build gets from Debian, so src/ links one way.
add_library(rl_web_headers INTERFACE)
# SDL2's own headers come before the Emscripten system's SDL 1 compatibility headers; the
# coroutine header maps this libc++'s std::experimental coroutine names into std.
target_include_directories(rl_web_headers SYSTEM BEFORE INTERFACE
                           "${PROJECT_SOURCE_DIR}/cmake/web/include" "${REDLIGHT_WEB_HEADERS}")
add_library(glm::glm ALIAS rl_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS rl_web_headers)
add_library(CLI11::CLI11 ALIAS rl_web_headers)
add_library(PkgConfig::BULLET ALIAS rl_web_bullet)
add_library(RecastNavigation::Recast ALIAS rl_web_Recast)
add_library(RecastNavigation::Detour ALIAS rl_web_Detour)
add_library(RecastNavigation::DetourCrowd ALIAS rl_web_DetourCrowd)
add_library(SDL2::SDL2 ALIAS rl_web_sdl2_static)
add_library(SDL2_ttf::SDL2_ttf ALIAS rl_web_sdl2_ttf)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED) # WebGL 2 through <GLES3/gl3.h>: no loader
add_library(PkgConfig::STB ALIAS rl_web_stb)
