# SPDX-License-Identifier: GPL-2.0-or-later
# Both programs as Wayland clients in a private weston session (included by CMakeLists.txt beside
# this file).
add_test(NAME wayland_e2e_walk
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wayland_walk.sh $<TARGET_FILE:framella> $<TARGET_FILE:tagloupe>
                 $<TARGET_FILE:write_test_emf> ${CMAKE_BINARY_DIR}/screenshots)
# Its own X server and compositor; screenshots through the compositor: alone, like the other walks.
# Under the sanitizers, what Qt's Wayland platform keeps to the end is not reported as our leak.
set_tests_properties(wayland_e2e_walk PROPERTIES TIMEOUT 300 LABELS e2e RUN_SERIAL TRUE
                     ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/wayland_lsan.supp:print_suppressions=0")
