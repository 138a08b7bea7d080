# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds the package: adds to Depends the library packages that
# dpkg-shlibdeps finds for the program and its sound module, as built.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
include(${CPACK_ZORELIK_ELF_LIST})
find_program(ZORELIK_SHLIBDEPS dpkg-shlibdeps)
if(NOT ZORELIK_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to build the package")
endif()
# dpkg-shlibdeps wants a source tree's debian/control, even an empty one; cpack has set the
# package folder by now (the build folder, or its -B).
if(NOT CPACK_PACKAGE_DIRECTORY)
    message(FATAL_ERROR "cpack has set no package folder")
endif()
set(work ${CPACK_PACKAGE_DIRECTORY}/_shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "")
execute_process(COMMAND ${ZORELIK_SHLIBDEPS} -O ${ZORELIK_ELF_FILES}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work})
if(NOT status EQUAL 0 OR NOT out MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${err}${out}")
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
