# The browser build: WebAssembly and WebGL 2 through Emscripten, configured by scripts/build-web
# (emcmake cmake -S . -B build-web -DWHIRLIX_WEB_DEPS=<prefix> -DWHIRLIX_NATIVE_ASSETS=<dir>).
#   1. compiling: optimisation, exceptions, and node for Emscripten's JavaScript steps
#   2. the libraries: Bullet, Nettle and SQLite built by scripts/web-deps from Debian's sources;
#      nlohmann-json and stb as installed; OpenAL and WebGL are Emscripten's own
#   3. the packed assets: whirlix.data, mounted at /assets in the program's file system
#   4. the program: whirlix.js + whirlix.wasm, and the link settings the page relies on

set(WHIRLIX_WEB_DEPS "" CACHE PATH "Prefix of the web build's libraries (scripts/web-deps prints it)")
set(WHIRLIX_NATIVE_ASSETS ${CMAKE_SOURCE_DIR}/build/assets CACHE PATH
    "The native build's generated assets (sounds, the HUD font, icons), packed with the source's")
option(WHIRLIX_WEB_ALL_FONTS "Also pack the large fallback fonts (CJK, emoji: about 7 MB more)" OFF)
set(WHIRLIX_WEB_OPTIMIZE -O2 CACHE STRING "Optimisation of the web build's compile and link")
option(WHIRLIX_WEB_LTO "Link-time optimisation of the web build (-flto)" OFF)

# ---- 1. compiling ---------------------------------------------------------------------------
# One optimisation level for the compile and the link (where Binaryen optimises the whole wasm);
# no debug information, which would multiply the download.
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "")
add_compile_options(${WHIRLIX_WEB_OPTIMIZE})
add_link_options(${WHIRLIX_WEB_OPTIMIZE})
if(WHIRLIX_WEB_LTO)
  add_compile_options(-flto)
  add_link_options(-flto)
endif()
# The engine reports bad data by exceptions and carries on; Emscripten only catches them when
# asked (its prebuilt C++ library of this flavour comes with Debian's package).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Emscripten's C++ library (libc++ 13) predates <coroutine> and float <charconv>:
# cmake/web-include/ gives them. Its coroutines are the experimental ones, which clang 14 takes
# with a warning of their coming removal.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web-include)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Emscripten's JavaScript steps find their node modules (acorn, terser) through NODE_PATH.
set(WhirlixNodePath /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${WhirlixNodePath})

# ---- 2. the libraries -----------------------------------------------------------------------
foreach(file include/bullet/btBulletDynamicsCommon.h include/nettle/md5.h include/sqlite3.h
             lib/libBulletDynamics.a lib/libnettle.a lib/libsqlite3.a)
  if(NOT EXISTS ${WHIRLIX_WEB_DEPS}/${file})
    message(FATAL_ERROR "The web build's libraries are missing (no ${WHIRLIX_WEB_DEPS}/${file}): "
                        "configure through scripts/build-web, which builds them with scripts/web-deps")
  endif()
endforeach()
add_library(whirlix_web_bullet INTERFACE IMPORTED)
target_include_directories(whirlix_web_bullet INTERFACE ${WHIRLIX_WEB_DEPS}/include/bullet)
target_link_libraries(whirlix_web_bullet INTERFACE
  ${WHIRLIX_WEB_DEPS}/lib/libBulletDynamics.a ${WHIRLIX_WEB_DEPS}/lib/libBulletCollision.a
  ${WHIRLIX_WEB_DEPS}/lib/libLinearMath.a)
add_library(whirlix_web_c_libraries INTERFACE IMPORTED)
target_include_directories(whirlix_web_c_libraries INTERFACE ${WHIRLIX_WEB_DEPS}/include)
target_link_libraries(whirlix_web_c_libraries INTERFACE
  ${WHIRLIX_WEB_DEPS}/lib/libnettle.a ${WHIRLIX_WEB_DEPS}/lib/libsqlite3.a)

# The header-only libraries are taken as Debian installs them, through links in the build folder:
# /usr/include itself would put the machine's C headers before Emscripten's.
set(WhirlixSystemHeaders ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${WhirlixSystemHeaders})
foreach(folder nlohmann stb)
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/bootstrap")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${WhirlixSystemHeaders}/${folder} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${WhirlixSystemHeaders})
# stb's implementations, which the desktop takes from libstb, compiled here from its headers.
set(StbImplementations ${CMAKE_BINARY_DIR}/StbImplementations.c)
file(WRITE ${StbImplementations}.in
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n")
configure_file(${StbImplementations}.in ${StbImplementations} COPYONLY)
enable_language(C)
add_library(whirlix_web_stb STATIC ${StbImplementations})
target_include_directories(whirlix_web_stb SYSTEM PUBLIC ${WhirlixSystemHeaders}/stb)

# Links the web build's libraries into the engine, as the desktop's are.
function(whirlix_link_web_libraries target)
  target_link_libraries(${target} PRIVATE whirlix_web_bullet whirlix_web_c_libraries whirlix_web_stb)
endfunction()

# ---- 3. the packed assets -------------------------------------------------------------------
# Everything the game reads, in one file whirlix.data: the source's assets and the native build's
# generated ones (the latter win, as on the desktop) at /assets, and the fallback font the
# renderer looks for at its installed path (DejaVu Sans: Latin, Greek, Cyrillic and symbols).
# The CJK and emoji fallbacks (about 7 MB) are not packed: the site keeps them in fonts/, and the
# page fetches them only once a text has a character the packed fonts lack
# (engine/platform/web/WebFonts). WHIRLIX_WEB_ALL_FONTS packs them instead.
set(WhirlixPackedFonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(WhirlixFetchedFonts /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
    /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf)
if(WHIRLIX_WEB_ALL_FONTS)
  list(APPEND WhirlixPackedFonts ${WhirlixFetchedFonts})
  set(WhirlixFetchedFonts)
endif()
string(REPLACE ";" ":" WhirlixFetchedList "${WhirlixFetchedFonts}")
add_compile_definitions(WHIRLIX_WEB_FETCHED_FONTS="${WhirlixFetchedList}")
# scripts/build-web copies these into the site's fonts/.
list(JOIN WhirlixFetchedFonts "\n" WhirlixFetchedLines)
file(WRITE ${CMAKE_BINARY_DIR}/fetched-fonts.txt "${WhirlixFetchedLines}\n")
foreach(font IN LISTS WhirlixPackedFonts WhirlixFetchedFonts)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "The font ${font} is missing: run scripts/bootstrap")
  endif()
endforeach()
if(NOT EXISTS ${WHIRLIX_NATIVE_ASSETS}/fonts/Hud.ttf)
  message(FATAL_ERROR "No generated assets in ${WHIRLIX_NATIVE_ASSETS}: build the native game first "
                      "(scripts/build-web does)")
endif()
file(GLOB_RECURSE SourceAssets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
file(GLOB_RECURSE NativeAssets CONFIGURE_DEPENDS ${WHIRLIX_NATIVE_ASSETS}/*)
set(PackedAssets ${CMAKE_BINARY_DIR}/packed-assets)
set(PackerArguments --preload ${PackedAssets}@/assets)
foreach(font IN LISTS WhirlixPackedFonts)
  list(APPEND PackerArguments --preload ${font}@${font})
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/whirlix.data ${CMAKE_BINARY_DIR}/whirlix-data.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PackedAssets}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${PackedAssets}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${WHIRLIX_NATIVE_ASSETS} ${PackedAssets}
  # The music goes beside the pack, as Opus (below): pre.js writes it back as the WAV.
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PackedAssets}/Audio/Musics/Music.wav
  COMMAND python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py whirlix.data ${PackerArguments}
          --js-output=whirlix-data.js
  DEPENDS ${SourceAssets} ${NativeAssets} ${WhirlixPackedFonts}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing the assets into whirlix.data"
  VERBATIM)
# The music as Opus at 96 kbit/s (0.4 MB for 2.7 MB of WAV); a fixed stream serial keeps the
# file the same from build to build. scripts/build-web puts it and the WAV in the site's music/.
find_program(WHIRLIX_OPUSENC opusenc REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Music.opus
  COMMAND ${WHIRLIX_OPUSENC} --quiet --bitrate 96 --serial 1
          ${WHIRLIX_NATIVE_ASSETS}/Audio/Musics/Music.wav ${CMAKE_BINARY_DIR}/Music.opus
  DEPENDS ${WHIRLIX_NATIVE_ASSETS}/Audio/Musics/Music.wav
  COMMENT "Encoding the music as Opus"
  VERBATIM)
add_custom_target(whirlix_web_data DEPENDS ${CMAKE_BINARY_DIR}/whirlix.data ${CMAKE_BINARY_DIR}/Music.opus)

# ---- 4. the program -------------------------------------------------------------------------
# whirlix.js defines createWhirlix(options), which the page calls with its canvas and arguments;
# the packer's loader runs inside it and takes whirlix.data from options.getPreloadedPackage or
# fetches it. The web platform's JavaScript comes in when present.
function(whirlix_web_program target)
  set(WebFolder ${CMAKE_SOURCE_DIR}/engine/platform/web)
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=createWhirlix -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sFORCE_FILESYSTEM=1 -lidbfs.js -lopenal
    -sEXPORTED_FUNCTIONS=_main,_whirlix_dump,_whirlix_frame
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,addRunDependency,removeRunDependency
    "SHELL:--pre-js ${CMAKE_BINARY_DIR}/whirlix-data.js")
  set(LinkInputs ${CMAKE_BINARY_DIR}/whirlix-data.js)
  if(EXISTS ${WebFolder}/pre.js)
    target_link_options(${target} PRIVATE "SHELL:--pre-js ${WebFolder}/pre.js")
    list(APPEND LinkInputs ${WebFolder}/pre.js)
  endif()
  if(EXISTS ${WebFolder}/library.js)
    target_link_options(${target} PRIVATE "SHELL:--js-library ${WebFolder}/library.js")
    list(APPEND LinkInputs ${WebFolder}/library.js)
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${LinkInputs}")
  add_dependencies(${target} whirlix_web_data)
endfunction()
