# The libraries of the web build as imported targets, for an Emscripten build (emcmake cmake)
# that includes this file: web::SDL2, web::SDL2_image, web::SDL2_mixer, web::pugixml and
# web::sqlite3 (for the Node program), found
# in WEB_DEPS_PREFIX where tools/web/build-deps.sh installs them (`make web-deps`).
#
# Each is linked by the path of its .a: to emcc, -lSDL2 means its own SDL port, which it would
# try to download. Their headers are passed with -I, not -isystem, because emcc puts its own
# SDL 1.2 headers on the system include path, where an -isystem SDL2 folder need not win.
if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "cmake/web-deps.cmake is for an Emscripten build (emcmake cmake ...).")
endif()
if(CMAKE_VERSION VERSION_LESS 3.23)
    message(FATAL_ERROR "cmake/web-deps.cmake needs CMake 3.23 or newer to pass headers by -I.")
endif()

set(WEB_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-web/deps/prefix"
    CACHE PATH "Where tools/web/build-deps.sh installed the web build's libraries")
get_filename_component(WEB_DEPS_PREFIX "${WEB_DEPS_PREFIX}" ABSOLUTE)

# SDL 2.26's Emscripten code calls two runtime functions that only emcc's own SDL port would
# have pulled in; without them opening audio throws "autoResumeAudioContext is not defined".
# The list goes through a file because its '$' and quotes do not survive CMake, ninja and the
# shell on the way to emcc.
set(WEB_DEPS_LIBRARY_FUNCS_FILE "${CMAKE_BINARY_DIR}/web-deps/library-funcs.json")
file(CONFIGURE OUTPUT "${WEB_DEPS_LIBRARY_FUNCS_FILE}"
     CONTENT [=[["$autoResumeAudioContext","$dynCall"]]=] @ONLY)

# web_deps_import(NAME LIBRARY_FILE INCLUDE_DIR [DEPENDENCY]): one library of the prefix.
function(web_deps_import name library_file include_dir)
    set(library "${WEB_DEPS_PREFIX}/lib/${library_file}")
    if(NOT EXISTS "${library}")
        message(FATAL_ERROR "${library} is missing: build the web libraries with `make web-deps`"
                            " (or tools/web/build-deps.sh ${WEB_DEPS_PREFIX}).")
    endif()
    add_library(web::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(web::${name} PROPERTIES
        IMPORTED_LOCATION "${library}"
        INTERFACE_INCLUDE_DIRECTORIES "${WEB_DEPS_PREFIX}/${include_dir}")
    if(CMAKE_VERSION VERSION_LESS 3.25)
        set_target_properties(web::${name} PROPERTIES IMPORTED_NO_SYSTEM TRUE)
    else()
        set_target_properties(web::${name} PROPERTIES SYSTEM FALSE)
    endif()
    if(ARGC GREATER 3)
        set_target_properties(web::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGV3}")
    endif()
endfunction()

# The game includes <SDL.h>, <SDL_image.h> and <SDL_mixer.h>: all three live in include/SDL2.
web_deps_import(SDL2 libSDL2.a include/SDL2)
set_property(TARGET web::SDL2 APPEND PROPERTY INTERFACE_LINK_OPTIONS
             "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DEPS_LIBRARY_FUNCS_FILE}")
web_deps_import(SDL2_image libSDL2_image.a include/SDL2 web::SDL2)
web_deps_import(SDL2_mixer libSDL2_mixer.a include/SDL2 web::SDL2)
web_deps_import(pugixml libpugixml.a include)
# SQLite, for the desktop program built for Node.
web_deps_import(sqlite3 libsqlite3.a include)
