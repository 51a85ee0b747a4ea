# The game's layout tables, written from assets/layout.json (the file the asset generator draws
# the pictures to fit) into the build tree by tools/layout_tables.py, again whenever the layout
# or what writes it changes, and compiled in: the game reads nothing of it at run time. The
# target carwash_layout gives whoever links it the folder with layout/layout.h and
# layout/car_rows.inc.

find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(carwash_layout_root ${CMAKE_BINARY_DIR}/generated)
set(carwash_layout_tables ${carwash_layout_root}/layout/layout.h
                          ${carwash_layout_root}/layout/car_rows.inc)
add_custom_command(
    OUTPUT ${carwash_layout_tables}
    COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tools/layout_tables.py
            --out ${carwash_layout_root}/layout
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/layout_tables.py
            ${PROJECT_SOURCE_DIR}/assets/layout.json
            ${PROJECT_SOURCE_DIR}/assets/layout.py
            ${PROJECT_SOURCE_DIR}/assets/names.txt
    COMMENT "Writing the layout tables from assets/layout.json"
    VERBATIM)
# The tables are its sources, so that whatever links it is compiled only once they are written.
add_library(carwash_layout INTERFACE ${carwash_layout_tables})
target_include_directories(carwash_layout INTERFACE ${carwash_layout_root})
