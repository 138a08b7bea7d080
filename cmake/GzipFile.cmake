# SPDX-License-Identifier: GPL-3.0-or-later
# zorelik_gzip_file(TARGET SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian wants its
# documentation and manual pages (gzip -9, no name or time stamp, so the bytes are the same on
# every build); TARGET builds it with the default target.
include_guard(GLOBAL)
find_program(ZORELIK_GZIP gzip REQUIRED)
function(zorelik_gzip_file target source output)
    get_filename_component(name ${output} NAME_WLE)
    get_filename_component(dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
        COMMAND ${ZORELIK_GZIP} -9nf ${dir}/${name}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
