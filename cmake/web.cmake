# The browser build, configured by `make web` with emcmake (Debian's emscripten):
#   emcmake cmake -S . -B build-web/cmake -DGALARDEX_WEB_DEPS=build-web/deps ...
# The libraries come from GALARDEX_WEB_DEPS (../shared/vendor/web/build-deps.sh makes it),
# under the names the desktop build gives Debian's, so the module folders read the same.
# Header-only libraries (stb, CLI11) are taken from Debian's packages through a folder of
# their own: /usr/include itself holds the desktop's C library, never the browser's.
set(GALARDEX_WEB_DEPS "" CACHE PATH "The libraries built for the browser (build-deps.sh PREFIX)")
if(NOT EXISTS "${GALARDEX_WEB_DEPS}/.done")
  message(FATAL_ERROR "GALARDEX_WEB_DEPS (${GALARDEX_WEB_DEPS}) holds no finished build of the browser's libraries")
endif()
set(GALARDEX_BENCH OFF)

function(galardex_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${L_LIBS}")
endfunction()
galardex_web_library(PkgConfig::SDL2 INCLUDES "${GALARDEX_WEB_DEPS}/include/SDL2"
                     LIBS "${GALARDEX_WEB_DEPS}/lib/libSDL2.a")
galardex_web_library(PkgConfig::SDL2_TTF INCLUDES "${GALARDEX_WEB_DEPS}/include/SDL2"
                     LIBS "${GALARDEX_WEB_DEPS}/lib/libSDL2_ttf.a;${GALARDEX_WEB_DEPS}/lib/libfreetype.a")
galardex_web_library(PkgConfig::SDL2_IMAGE INCLUDES "${GALARDEX_WEB_DEPS}/include/SDL2"
                     LIBS "${GALARDEX_WEB_DEPS}/lib/libSDL2_image.a")
galardex_web_library(PkgConfig::SIMDJSON INCLUDES "${GALARDEX_WEB_DEPS}/include"
                     LIBS "${GALARDEX_WEB_DEPS}/lib/libsimdjson.a")
galardex_web_library(SQLite::SQLite3 INCLUDES "${GALARDEX_WEB_DEPS}/include"
                     LIBS "${GALARDEX_WEB_DEPS}/lib/libsqlite3.a")
galardex_web_library(Threads::Threads)  # one thread: the page's

set(GALARDEX_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
foreach(lib stb CLI)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing (make deps installs libstb-dev and libcli11-dev)")
  endif()
  file(MAKE_DIRECTORY "${GALARDEX_HOST_HEADERS}")
  file(CREATE_LINK "/usr/include/${lib}" "${GALARDEX_HOST_HEADERS}/${lib}" SYMBOLIC)
endforeach()
set(STB_INCLUDE_DIR "${GALARDEX_HOST_HEADERS}")
set(CLI11_INCLUDE_DIR "${GALARDEX_HOST_HEADERS}")

# Components that throw are caught and logged by the engine: exceptions stay on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include_directories(BEFORE "${CMAKE_SOURCE_DIR}/web/compat")  # <charconv>, <coroutine>: see there
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The page: build-web/ holds it whole (index.html, galardex.js, galardex.wasm, the data
# package galardex.data with its loader galardex.data.js, the manifest and its icons).
set(GALARDEX_WEB_SITE "" CACHE PATH "Where the page goes (build-web)")
set(GALARDEX_WEB_RESOURCES "" CACHE PATH "The resources the desktop build made (build/resources)")
set(GALARDEX_WEB_ICON_TOOL "" CACHE FILEPATH "The desktop build's app-icon")
set(GALARDEX_WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "DejaVu Sans, bundled with the data")
set(GALARDEX_WEB_CJK_FONTS "/usr/share/fonts/opentype/noto" CACHE PATH "Noto Sans CJK, whose glyphs in use are bundled")

function(galardex_web_site program)
  foreach(setting GALARDEX_WEB_SITE GALARDEX_WEB_RESOURCES GALARDEX_WEB_ICON_TOOL)
    if("${${setting}}" STREQUAL "")
      message(FATAL_ERROR "${setting} is not set (make web sets it)")
    endif()
  endforeach()
  set(site "${GALARDEX_WEB_SITE}")
  set_target_properties(${program} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${site}")
  target_link_options(${program} PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1
    -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0
    # The player's data: a folder the browser keeps in IndexedDB (engine/core/user_data_web.cpp).
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
    # What SDL's own JavaScript calls (its audio), which emscripten's ports would add; from
    # a file, as a $ in the command line does not reach emcc whole.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl-library-functions.json")

  # The data package: the resources, their music as Ogg Vorbis, and the fonts (fonts_web.cpp):
  # of Noto Sans CJK only the glyphs the resources and catalogues use (Debian's fonttools).
  set(res "${GALARDEX_WEB_RESOURCES}")
  set(stage "${CMAKE_BINARY_DIR}/package")
  set(cjk "${CMAKE_BINARY_DIR}/cjk-font/NotoSansCJK-Regular.otf")
  file(GLOB catalogues "${CMAKE_SOURCE_DIR}/po/*.po")
  add_custom_command(
    OUTPUT "${cjk}"
    COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/web/subset-cjk.py" "${CMAKE_BINARY_DIR}/cjk-font"
            "${GALARDEX_WEB_FONTS}" "${GALARDEX_WEB_CJK_FONTS}" "${res}/Data" ${catalogues}
    DEPENDS "${CMAKE_SOURCE_DIR}/web/subset-cjk.py" "${res}/Data/pokemonData.json" ${catalogues}
    COMMENT "Cutting the glyphs in use out of Noto Sans CJK"
    VERBATIM)
  add_custom_command(
    OUTPUT "${site}/galardex.data" "${site}/galardex.data.js"
    COMMAND "${CMAKE_SOURCE_DIR}/web/package-resources.sh" "${res}" "${stage}"
    COMMAND "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager" "${site}/galardex.data"
            --preload "${stage}/resources@/resources"
            "${GALARDEX_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
            "${GALARDEX_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
            "${cjk}@/fonts/NotoSansCJK-Regular.otf"
            "--js-output=${site}/galardex.data.js" --use-preload-cache --no-node
    DEPENDS "${CMAKE_SOURCE_DIR}/web/package-resources.sh" "${res}/Data/pokemonData.json"
            "${res}/Type/PokeTypes.png" "${res}/Atlas/Cards.png" "${res}/Music/title.wav"
            "${res}/Music/demo/demo.json" "${cjk}"
    COMMENT "Packing the resources into ${site}/galardex.data"
    VERBATIM)

  set(icons)
  foreach(size 192 512)
    add_custom_command(
      OUTPUT "${site}/icon-${size}.png"
      COMMAND "${GALARDEX_WEB_ICON_TOOL}" --size ${size} --out "${site}/icon-${size}.png"
      DEPENDS "${GALARDEX_WEB_ICON_TOOL}"
      VERBATIM)
    list(APPEND icons "${site}/icon-${size}.png")
  endforeach()

  set(pages)
  foreach(file index.html manifest.webmanifest)
    add_custom_command(
      OUTPUT "${site}/${file}"
      COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${file}" "${site}/${file}"
      DEPENDS "${CMAKE_SOURCE_DIR}/web/${file}"
      VERBATIM)
    list(APPEND pages "${site}/${file}")
  endforeach()
  add_custom_target(web_site ALL DEPENDS "${site}/galardex.data" ${icons} ${pages})
endfunction()
