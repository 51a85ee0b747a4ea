# What `cmake --install` puts under the prefix beside the program (desktop/) and its asset
# pack (assets/): the desktop entry, the icon at every size in the icon theme, the AppStream
# metadata, the manual page, and the copyright and changelog, where a desktop and a packager
# expect them. The sources are in packaging/.

# The desktop's name for the game: the desktop entry's, the icon's and the AppStream id.
set(CARWASH_APP_ID "org.carwash.game")
set(CARWASH_PACKAGE_HOMEPAGE "https://www.example.com/carwash/" CACHE STRING
    "The game's home page, as the package and the software centres show it")
set(CARWASH_SCREENSHOTS_URL "" CACHE STRING
    "Address of the folder where docs/*.png are published, for the software centres' \
screenshots; empty: no screenshots")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)

# The release's date is the changelog's newest entry's, and its version must be the
# project's: the two have no other home.
file(STRINGS ${packaging}/changelog changelog)
list(GET changelog 0 newest)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog begins with \"${newest}\"; the project is at "
                        "version ${PROJECT_VERSION}: add an entry for it")
endif()
set(CARWASH_RELEASE_DATE "")
foreach(line IN LISTS changelog)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        math(EXPR month "${month} + 1")
        if(month LESS 10)
            set(month "0${month}")
        endif()
        set(CARWASH_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}")
        break()
    endif()
endforeach()
if(NOT CARWASH_RELEASE_DATE MATCHES "^[0-9]+-[01][0-9]-[0-9]+$")
    message(FATAL_ERROR "packaging/changelog: the newest entry has no trailer line with a date "
                        "(\" -- NAME <MAIL>  Wed, 23 Dec 2026 12:00:00 +0000\")")
endif()

# The Debian copyright file says the licence of LICENSE, in the machine-readable form.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEAR HOLDERS\" line before its terms")
endif()
set(CARWASH_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
# Each line indented by one space, an empty line written " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
set(CARWASH_LICENCE_TERMS "${terms}")

set(CARWASH_METAINFO_SCREENSHOTS "")
if(CARWASH_SCREENSHOTS_URL)
    set(shots "${CARWASH_SCREENSHOTS_URL}")
    if(NOT shots MATCHES "/$")
        string(APPEND shots "/")
    endif()
    string(APPEND CARWASH_METAINFO_SCREENSHOTS "\n  <screenshots>")
    set(type " type=\"default\"")
    foreach(shot "main.png|The title screen" "wash-soaping.png|Soaping the car"
                 "wash-decorated.png|A washed and decorated car")
        string(REPLACE "|" ";" shot "${shot}")
        list(GET shot 0 file)
        list(GET shot 1 caption)
        string(APPEND CARWASH_METAINFO_SCREENSHOTS "\n    <screenshot${type}>"
               "\n      <caption>${caption}</caption>"
               "\n      <image>${shots}${file}</image>\n    </screenshot>")
        set(type "")
    endforeach()
    string(APPEND CARWASH_METAINFO_SCREENSHOTS "\n  </screenshots>")
endif()

configure_file(${packaging}/${CARWASH_APP_ID}.desktop.in ${staged}/${CARWASH_APP_ID}.desktop @ONLY)
configure_file(${packaging}/${CARWASH_APP_ID}.metainfo.xml.in
               ${staged}/${CARWASH_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/copyright.in ${staged}/copyright @ONLY)
configure_file(${packaging}/${PROJECT_NAME}.6.in ${staged}/${PROJECT_NAME}.6 @ONLY)
configure_file(${packaging}/changelog ${staged}/changelog COPYONLY)

# Compressed as Debian wants them, without a time stamp, so every build gives the same bytes.
find_program(CARWASH_GZIP gzip REQUIRED)
foreach(file ${PROJECT_NAME}.6 changelog)
    add_custom_command(OUTPUT ${staged}/${file}.gz
                       COMMAND ${CARWASH_GZIP} -9 -n -f -k ${staged}/${file}
                       DEPENDS ${staged}/${file}
                       COMMENT "Compressing ${file}"
                       VERBATIM)
endforeach()
add_custom_target(packaging_files ALL
                  DEPENDS ${staged}/${PROJECT_NAME}.6.gz ${staged}/changelog.gz)

install(FILES ${staged}/${CARWASH_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${staged}/${CARWASH_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${staged}/${PROJECT_NAME}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The pack's icons, each under the game's id in the theme folder of its size. The sizes are
# the generator's, so the install reads them from the pack's manifest when it runs.
if(TARGET assets)
    install(CODE "
        set(CARWASH_PACK \"${CARWASH_ASSETS_DIR}\")
        set(CARWASH_ICON_NAME \"${CARWASH_APP_ID}\")
        set(CARWASH_ICON_THEME \"${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/install_icons.cmake\")")
endif()
