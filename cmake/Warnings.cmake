# SPDX-License-Identifier: GPL-2.0-or-later
# framella_warnings(target): the project's warning set, -Werror when FRAMELLA_WERROR is on.
function(framella_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Woverloaded-virtual)
    if(FRAMELLA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# framella_library(name SOURCES...): a static library of one folder with the project's warnings.
function(framella_library name)
    add_library(${name} STATIC ${ARGN})
    framella_warnings(${name})
endfunction()
