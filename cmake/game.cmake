# The game: application core, host bridge and screens, as a static library for the desktop
# runner and as one shared library with real JNI for the host activity.

set(CARWASH_HOST_CLASS "org/carwash/game/AppActivity" CACHE STRING
    "JNI class path (slash-separated) of the host activity whose static methods the game calls")
set(CARWASH_PROBE_URL "https://www.example.com/" CACHE STRING
    "Address of the connectivity probe the loading screen asks once")

if(NOT CARWASH_HOST_CLASS MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*(/[A-Za-z_$][A-Za-z0-9_$]*)*$")
    message(FATAL_ERROR "CARWASH_HOST_CLASS \"${CARWASH_HOST_CLASS}\" is not a class path")
endif()
# The JNI rule for export names: '_' becomes "_1", '/' becomes '_'.
string(REPLACE "_" "_1" CARWASH_HOST_MANGLED "${CARWASH_HOST_CLASS}")
string(REPLACE "/" "_" CARWASH_HOST_MANGLED "${CARWASH_HOST_MANGLED}")
string(REPLACE "$" "_00024" CARWASH_HOST_MANGLED "${CARWASH_HOST_MANGLED}")
set(CARWASH_CALLCPP_SYMBOL "Java_${CARWASH_HOST_MANGLED}_callCppMethod")

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp
     ${PROJECT_SOURCE_DIR}/bridge/*.cpp
     ${PROJECT_SOURCE_DIR}/screens/*.cpp)

add_library(carwash_game STATIC ${GAME_SOURCES})
target_compile_definitions(carwash_game PUBLIC
    CARWASH_HOST_CLASS="${CARWASH_HOST_CLASS}"
    CARWASH_CALLCPP_SYMBOL=${CARWASH_CALLCPP_SYMBOL}
    CARWASH_PROBE_URL="${CARWASH_PROBE_URL}")
target_include_directories(carwash_game PUBLIC ${JNI_INCLUDE_DIRS})
target_link_libraries(carwash_game PUBLIC carwash_engine)

# What the host activity loads: the game, the engine and the JNI host calls in one library.
add_library(carwash_native SHARED ${PROJECT_SOURCE_DIR}/engine/jni/jni_host.cpp)
# Every object goes in, used here or not: the host reaches the library only by name.
target_link_libraries(carwash_native PRIVATE
    -Wl,--whole-archive carwash_game carwash_engine -Wl,--no-whole-archive)
target_include_directories(carwash_native PRIVATE ${JNI_INCLUDE_DIRS})
