# The game, in three libraries on the engine's core alone, from the bottom up; each sees only
# those below it:
#   carwash_state   state/: the process-wide variables, the store's keys, the game's rules for
#                   the host's view scale and the title's language
#   carwash_bridge  bridge/: the calls into the host activity and the host's one call in
#   carwash_game    app/ and screens/: the application object, what every screen shares, the
#                   screens
# Whoever links carwash_game sees app/ and the screens' read-only views (screens/*/*_view.h,
# which are carwash_screen_views); the screens' own classes and tables only the game itself
# and what links carwash_screens: the screens' tests and the scripts that play them. So the
# runner and the soak know what a screen shows without knowing the screen.
# None sees a backend: the programs choose them. With a JDK all three are also built into the
# one shared library, with real JNI, that the phone's host activity loads.

set(CARWASH_HOST_CLASS "org/carwash/game/AppActivity" CACHE STRING
    "JNI class path (slash-separated) of the host activity whose static methods the game calls")
set(CARWASH_PROBE_URL "https://www.example.com/" CACHE STRING
    "Address of the connectivity probe the loading screen asks once")

if(NOT CARWASH_HOST_CLASS MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*(/[A-Za-z_$][A-Za-z0-9_$]*)*$")
    message(FATAL_ERROR "CARWASH_HOST_CLASS \"${CARWASH_HOST_CLASS}\" is not a class path")
endif()

carwash_sources(STATE state)
add_library(carwash_state STATIC ${STATE_CPP})
carwash_headers(carwash_state ${STATE_H})
target_compile_definitions(carwash_state PRIVATE CARWASH_HOST_CLASS="${CARWASH_HOST_CLASS}")
target_link_libraries(carwash_state PUBLIC carwash_engine)

# bridge/ itself: the JNI export in bridge/jni/ belongs to the phone's library only.
carwash_sources(BRIDGE bridge)
add_library(carwash_bridge STATIC ${BRIDGE_CPP})
carwash_headers(carwash_bridge ${BRIDGE_H})
target_link_libraries(carwash_bridge PUBLIC carwash_state)

file(GLOB_RECURSE GAME_CPP CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/screens/*.cpp)
file(GLOB_RECURSE APP_H CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.h)
file(GLOB_RECURSE SCREEN_VIEW_H CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/screens/*_view.h)
file(GLOB_RECURSE SCREEN_H CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/screens/*.h)
list(REMOVE_ITEM SCREEN_H ${SCREEN_VIEW_H})

# Declared here, answered by the screens (a few functions the views declare are defined with
# their screen, in carwash_game).
add_library(carwash_screen_views INTERFACE)
carwash_headers(carwash_screen_views ${SCREEN_VIEW_H})
target_link_libraries(carwash_screen_views INTERFACE carwash_state carwash_layout)

add_library(carwash_game STATIC ${GAME_CPP})
carwash_headers(carwash_game ${APP_H})
target_compile_definitions(carwash_game PRIVATE CARWASH_PROBE_URL="${CARWASH_PROBE_URL}")
target_link_libraries(carwash_game PUBLIC carwash_bridge carwash_state carwash_screen_views
                      carwash_layout)

add_library(carwash_screens INTERFACE)
carwash_headers(carwash_screens ${SCREEN_H})
target_link_libraries(carwash_screens INTERFACE carwash_game)
target_include_directories(carwash_game PRIVATE
                           $<TARGET_PROPERTY:carwash_screens,INTERFACE_INCLUDE_DIRECTORIES>)

