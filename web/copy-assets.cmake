# Copies the asset pack's files named in NAMES from FROM into TO, then NAMES itself last, as
# the list the page fetches (and the stamp of this step). Files no longer named are removed.
file(STRINGS ${NAMES} lines)
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
foreach(line ${lines})
    string(STRIP "${line}" name)
    if(name AND NOT name MATCHES "^#")
        file(COPY_FILE ${FROM}/${name} ${TO}/${name} ONLY_IF_DIFFERENT)
    endif()
endforeach()
file(COPY_FILE ${NAMES} ${TO}/names.txt)
