# Run by `cmake --install` (and CPack): puts every icon the pack's manifest lists into the
# icon theme under the prefix, a PNG in the folder of its size, the SVG in scalable/. The
# maskable icons are the web app manifest's, cropped by a home screen; the theme takes the
# tile.
# Given: CARWASH_PACK (the built pack), CARWASH_ICON_NAME, CARWASH_ICON_THEME (under the
# prefix).

file(STRINGS "${CARWASH_PACK}/manifest.tsv" rows REGEX "^icons/icon[-.]")
if(NOT rows)
    message(FATAL_ERROR "${CARWASH_PACK}/manifest.tsv lists no icons; build the asset pack "
                        "first (cmake --build)")
endif()
foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 file)
    list(GET fields 1 size)
    if(size STREQUAL "scalable")
        set(folder scalable)
    elseif(size MATCHES "^([0-9]+)x([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
        set(folder ${size})
    else()
        message(FATAL_ERROR "${CARWASH_PACK}/manifest.tsv: the icon ${file} is ${size}, not "
                            "square")
    endif()
    get_filename_component(extension "${file}" LAST_EXT)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CARWASH_ICON_THEME}/${folder}/apps"
         TYPE FILE RENAME "${CARWASH_ICON_NAME}${extension}" FILES "${CARWASH_PACK}/${file}")
endforeach()
