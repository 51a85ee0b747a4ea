# What a library may include is what it links. Each library is seen through a folder of its
# own, made in the build tree, that holds links to that library's headers alone under their
# paths in the source tree ("engine/node.h"). A target finds its own headers and those of the
# libraries it links (public include folders travel with linking), and nothing else: with one
# include folder for the whole tree, the engine could include the game and still compile.

# carwash_header_folder(FOLDER HEADER...): FOLDER holds links to these headers under their paths
# in the source tree, and nothing else. Made afresh at every configure, so a header removed from
# the tree is gone here too.
function(carwash_header_folder folder)
    file(REMOVE_RECURSE ${folder})
    foreach(header ${ARGN})
        file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${header})
        get_filename_component(dir ${folder}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${header} ${folder}/${path} SYMBOLIC)
    endforeach()
endfunction()

# carwash_headers(TARGET HEADER...): TARGET, and whoever links it, see these headers. A header-only
# (INTERFACE) library passes them on to whoever links it.
function(carwash_headers target)
    set(folder ${CMAKE_BINARY_DIR}/include/${target})
    carwash_header_folder(${folder} ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${folder})
    else()
        target_include_directories(${target} PUBLIC ${folder})
    endif()
endfunction()

# carwash_private_headers(TARGET HEADER...): TARGET alone sees these headers; whoever links it
# does not.
function(carwash_private_headers target)
    set(folder ${CMAKE_BINARY_DIR}/include-private/${target})
    carwash_header_folder(${folder} ${ARGN})
    target_include_directories(${target} PRIVATE ${folder})
endfunction()

# carwash_sources(VAR FOLDER...): the .cpp and .h files directly in each folder, in VAR_CPP
# and VAR_H. New files are picked up without running cmake by hand.
function(carwash_sources var)
    set(cpp "")
    set(h "")
    foreach(folder ${ARGN})
        file(GLOB folder_cpp CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
        file(GLOB folder_h CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
        list(APPEND cpp ${folder_cpp})
        list(APPEND h ${folder_h})
    endforeach()
    set(${var}_CPP ${cpp} PARENT_SCOPE)
    set(${var}_H ${h} PARENT_SCOPE)
endfunction()
