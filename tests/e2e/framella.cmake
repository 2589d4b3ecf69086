# SPDX-License-Identifier: GPL-2.0-or-later
# framella's end-to-end tests (included by CMakeLists.txt beside this file).
add_test(NAME framella_e2e_browse
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_browse.sh $<TARGET_FILE:framella>
                 ${CMAKE_BINARY_DIR}/screenshots)
# The program keeps thumbnails in the desktop cache: the test keeps its own.
set_tests_properties(framella_e2e_browse PROPERTIES TIMEOUT 180 LABELS e2e
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache")

add_test(NAME framella_e2e_accessibility
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_a11y.sh $<TARGET_FILE:framella> $<TARGET_FILE:tagloupe>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_accessibility PROPERTIES TIMEOUT 300 LABELS e2e
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache")

add_test(NAME framella_e2e_commands
         COMMAND ${CMAKE_SOURCE_DIR}/tests/printing/run_with_cups.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_commands.sh $<TARGET_FILE:framella>
                 $<TARGET_FILE:write_test_emf>
                 ${CMAKE_BINARY_DIR}/screenshots)
# It starts a print server, an X server and an accessibility bus of its own: alone, like the printing tests.
set_tests_properties(framella_e2e_commands PROPERTIES TIMEOUT 240 LABELS e2e RUN_SERIAL TRUE)

# Both programs on a 2x screen: thumbnails, mini preview, preview window and the EXIF viewer's pane
# at device pixels, checked in screenshots.
add_test(NAME framella_e2e_density
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_density.sh $<TARGET_FILE:framella> $<TARGET_FILE:tagloupe>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_density PROPERTIES TIMEOUT 180 LABELS e2e
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache")

# The grid follows the shown folder: files copied in, deleted, renamed, written anew and a thousand at
# once, read through the accessibility tree and seen in screenshots.
add_test(NAME framella_e2e_live_folder
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_live.sh $<TARGET_FILE:framella> ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_live_folder PROPERTIES TIMEOUT 300 LABELS e2e
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache")

# framella.INI as users meet it: a file saved on Windows, two windows sharing it, and a read-only
# installation where Settings and closing say why nothing could be saved.
add_test(NAME framella_e2e_settings
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_settings.sh $<TARGET_FILE:framella>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_settings PROPERTIES TIMEOUT 180 LABELS e2e
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache")

# A new user's first minutes with both programs, at 1x and on a 2x screen: the home folder at
# start, a folder name typed in the tree, unreadable pictures, a long name, a picture deleted on a
# share (clicked, double-clicked, viewed, printed), the print window, Settings with the keyboard,
# the browse dialog, and tagloupe's divider and tooltips. Every window it meets is captured to screenshots/first_use_*.png.
foreach(scale 1 2)
    add_test(NAME first_use_${scale}x
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/first_use.sh $<TARGET_FILE:framella> $<TARGET_FILE:tagloupe>
                     ${CMAKE_BINARY_DIR}/screenshots ${scale})
    set_tests_properties(first_use_${scale}x PROPERTIES TIMEOUT 300 LABELS e2e)
endforeach()

# Closing the window while the reads of a folder on a share never return: the program is gone within
# a second. Skipped where FUSE mounts cannot be made.
add_test(NAME framella_e2e_hung_share
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_hung_share.sh $<TARGET_FILE:framella>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_hung_share PROPERTIES TIMEOUT 120 LABELS e2e SKIP_RETURN_CODE 77
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache-hung-share")

# A folder on a share whose listing takes long: the window takes input meanwhile, and closing it
# during the listing ends the program within a second. Skipped where FUSE mounts cannot be made.
add_test(NAME framella_e2e_slow_listing
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_slow_listing.sh $<TARGET_FILE:framella>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_slow_listing PROPERTIES TIMEOUT 120 LABELS e2e SKIP_RETURN_CODE 77
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache-slow-listing")

# Large pictures on a share are read in pieces, several of one file at once, and shown in the grid.
# Skipped where FUSE mounts cannot be made.
add_test(NAME framella_e2e_share_large
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/framella_share_large.sh $<TARGET_FILE:framella>
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(framella_e2e_share_large PROPERTIES TIMEOUT 120 LABELS e2e SKIP_RETURN_CODE 77
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/e2e-thumbnail-cache-share-large")
