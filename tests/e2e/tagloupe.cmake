# SPDX-License-Identifier: GPL-2.0-or-later
# The viewer under its own X server: open a JPEG through the real Open dialog with the keyboard.
add_test(NAME tagloupe_open
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tagloupe_open.sh $<TARGET_FILE:tagloupe> ${CMAKE_BINARY_DIR})
set_tests_properties(tagloupe_open PROPERTIES TIMEOUT 180 LABELS e2e)
