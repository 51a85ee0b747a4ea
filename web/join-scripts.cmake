# Writes TO from the scripts PARTS (a list of paths), one after the other in that order, each
# after a line naming its source, so that the page loads them as one file.
set(joined "")
foreach(part ${PARTS})
    file(READ ${part} text)
    file(RELATIVE_PATH name ${CMAKE_CURRENT_LIST_DIR}/.. ${part})
    string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
file(WRITE ${TO} "${joined}")
