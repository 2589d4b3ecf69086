# SPDX-License-Identifier: GPL-2.0-or-later
# The installed programs and the Debian package, made from the finished build (included by
# CMakeLists.txt beside this file). Not run in the sanitizer build: users install the plain one.
add_test(NAME install_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_package.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(install_package PROPERTIES TIMEOUT 300 LABELS "e2e;no-sanitizer")
