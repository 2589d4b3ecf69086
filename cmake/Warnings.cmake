# SPDX-License-Identifier: GPL-2.0-or-later
# framella_warnings(target): the project's warning set, -Werror when FRAMELLA_WERROR is on.
function(framella_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Woverloaded-virtual)
    if(FRAMELLA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# framella_own_headers(target): lets a target include the headers of its own folder by their path
# from the top of the tree ("platform/picture/PixelCache.h") and nothing else. The folder is linked
# into a staging folder of the target's own, which becomes a PUBLIC include folder of a library:
# whoever links the library sees its headers, nobody else does. There is no global include path.
function(framella_own_headers target)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(stage ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${stage}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${rel} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${stage})
    else()
        target_include_directories(${target} PUBLIC ${stage})
    endif()
endfunction()

# framella_library(name SOURCES...): a static library of one folder with the project's warnings.
function(framella_library name)
    add_library(${name} STATIC ${ARGN})
    framella_warnings(${name})
    framella_own_headers(${name})
endfunction()
