# SPDX-License-Identifier: GPL-2.0-or-later
# framella_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2): one GoogleTest executable, run by ctest
# offscreen with a QApplication made by the shared test main.
function(framella_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    framella_warnings(${name})
    target_link_libraries(${name} PRIVATE test_support ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FRAMELLA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
        TIMEOUT 300)
endfunction()
