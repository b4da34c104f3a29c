# Makes <program>.1.gz from the program's --help and --version with help2man, and installs it.
# include_file adds the sections that --help lacks (help2man include format). With WITH_COMMANDS the
# page also gets a COMMANDS section made from the --help of each of the program's subcommands.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

function(vestrel_man_page target include_file)
  if(WIN32)
    return()  # manual pages are for the Linux package
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 arg "WITH_COMMANDS" "" "")
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DGZIP=${GZIP} -DPROGRAM=$<TARGET_FILE:${target}>
            -DINCLUDE=${include_file} -DWITH_COMMANDS=${arg_WITH_COMMANDS} -DOUTPUT=${page}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateManPage.cmake
    DEPENDS ${target} ${include_file} ${CMAKE_SOURCE_DIR}/cmake/GenerateManPage.cmake
    COMMENT "Man page ${target}(1)")
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
