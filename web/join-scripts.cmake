# Writes TO from the scripts PARTS (a list of paths), one after the other in that order, each
# after a line naming its source (web/NAME, or for a part the build wrote, its name alone), so
# that the page loads them as one file.
set(joined "")
foreach(part ${PARTS})
    file(READ ${part} text)
    get_filename_component(folder ${part} DIRECTORY)
    get_filename_component(name ${part} NAME)
    if(folder STREQUAL CMAKE_CURRENT_LIST_DIR)
        set(name "web/${name}")
    else()
        set(name "${name}, written by the build")
    endif()
    string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
file(WRITE ${TO} "${joined}")
