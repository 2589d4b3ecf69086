# SPDX-License-Identifier: GPL-2.0-or-later
# The thumbnailer run as the desktop's thumbnail factories run it (included by CMakeLists.txt
# beside this file).
add_test(NAME thumbnailer_e2e
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/thumbnailer.sh $<TARGET_FILE:framella-thumbnailer>
                 ${CMAKE_SOURCE_DIR}/data/io.github.zarvo.framella.thumbnailer $<TARGET_FILE:write_test_emf>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(thumbnailer_e2e PROPERTIES TIMEOUT 600 LABELS e2e)
