# SPDX-License-Identifier: GPL-2.0-or-later
# framella_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2): one GoogleTest executable, run by ctest
# offscreen with a QApplication made by the shared test main.
function(framella_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    framella_warnings(${name})
    framella_own_headers(${name})
    target_link_libraries(${name} PRIVATE test_support ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FRAMELLA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
        TIMEOUT 300)
endfunction()

# framella_fuzzer(name SOURCES a.cpp LIBS lib CORPUS dir): a fuzz target defining
# LLVMFuzzerTestOneInput. With FRAMELLA_FUZZ (clang) it is a libFuzzer binary `<name>`; it is always
# also built as `<name>_replay`, which runs every file of the corpus folder once, and ctest runs that.
function(framella_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    framella_warnings(${name}_replay)
    framella_own_headers(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${F_CORPUS} ${CMAKE_SOURCE_DIR}/tests/data/crashers)
    set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    if(FRAMELLA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_executable(${name} ${F_SOURCES})
        framella_warnings(${name})
        framella_own_headers(${name})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${F_LIBS})
    endif()
endfunction()
