# The game: application core, host bridge and screens, as one library on the engine's core
# alone. It sees no backend: the programs choose them. With a JDK it is also built into the
# one shared library, with real JNI, that the phone's host activity loads.

set(CARWASH_HOST_CLASS "org/carwash/game/AppActivity" CACHE STRING
    "JNI class path (slash-separated) of the host activity whose static methods the game calls")
set(CARWASH_PROBE_URL "https://www.example.com/" CACHE STRING
    "Address of the connectivity probe the loading screen asks once")

if(NOT CARWASH_HOST_CLASS MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*(/[A-Za-z_$][A-Za-z0-9_$]*)*$")
    message(FATAL_ERROR "CARWASH_HOST_CLASS \"${CARWASH_HOST_CLASS}\" is not a class path")
endif()

file(GLOB_RECURSE GAME_CPP CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/bridge/*.cpp
     ${PROJECT_SOURCE_DIR}/screens/*.cpp)
file(GLOB_RECURSE GAME_H CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/bridge/*.h
     ${PROJECT_SOURCE_DIR}/screens/*.h)
# The JNI export belongs to the phone's library only.
list(FILTER GAME_CPP EXCLUDE REGEX "/bridge/jni/")

add_library(carwash_game STATIC ${GAME_CPP})
carwash_headers(carwash_game ${GAME_H})
target_compile_definitions(carwash_game PRIVATE
    CARWASH_HOST_CLASS="${CARWASH_HOST_CLASS}"
    CARWASH_PROBE_URL="${CARWASH_PROBE_URL}")
target_link_libraries(carwash_game PUBLIC carwash_engine carwash_layout)

if(CARWASH_NATIVE)
    # The JNI rule for export names: '_' becomes "_1", '/' becomes '_'.
    string(REPLACE "_" "_1" CARWASH_HOST_MANGLED "${CARWASH_HOST_CLASS}")
    string(REPLACE "/" "_" CARWASH_HOST_MANGLED "${CARWASH_HOST_MANGLED}")
    string(REPLACE "$" "_00024" CARWASH_HOST_MANGLED "${CARWASH_HOST_MANGLED}")
    set(CARWASH_CALLCPP_SYMBOL "Java_${CARWASH_HOST_MANGLED}_callCppMethod")

    # What the host activity loads: the game, the engine, the JNI host calls and the export
    # of the host's one call into the game.
    add_library(carwash_native SHARED ${PROJECT_SOURCE_DIR}/bridge/jni/call_cpp_method_jni.cpp)
    target_compile_definitions(carwash_native PRIVATE
        CARWASH_CALLCPP_SYMBOL=${CARWASH_CALLCPP_SYMBOL})
    target_include_directories(carwash_native PRIVATE ${JNI_INCLUDE_DIRS})
    # Every object goes in, used here or not: the host reaches the library only by name.
    target_link_libraries(carwash_native PRIVATE
        -Wl,--whole-archive carwash_game carwash_jni_host carwash_engine -Wl,--no-whole-archive)
endif()
