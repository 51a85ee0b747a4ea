# Read by ctest after a test binary's discovered tests (see carwash_label_discovered in
# tests/CMakeLists.txt): gives carwash_label to those tests of carwash_label_target whose names
# match one of carwash_label_patterns. A pattern that matches none of them (its test renamed,
# or the binary not built in this tree) stands in as a failing test with the label, so that
# no test leaves the label unseen.
set(carwash_label_tests "${${carwash_label_target}_TESTS}")
set(carwash_label_unmatched 0)
foreach(carwash_label_pattern IN LISTS carwash_label_patterns)
    set(carwash_label_matched "")
    foreach(carwash_label_test IN LISTS carwash_label_tests)
        if(carwash_label_test MATCHES "${carwash_label_pattern}")
            list(APPEND carwash_label_matched "${carwash_label_test}")
        endif()
    endforeach()
    if(carwash_label_matched)
        set_tests_properties(${carwash_label_matched} PROPERTIES LABELS "${carwash_label}")
    else()
        math(EXPR carwash_label_unmatched "${carwash_label_unmatched} + 1")
        set(carwash_label_stand_in
            "${carwash_label_target}_${carwash_label}_pattern_${carwash_label_unmatched}_matches_nothing")
        add_test("${carwash_label_stand_in}" sh -c
                 "echo 'No test of ${carwash_label_target} matches ${carwash_label_pattern} (renamed? not built?)' >&2; exit 1")
        set_tests_properties("${carwash_label_stand_in}" PROPERTIES LABELS "${carwash_label}")
    endif()
endforeach()
