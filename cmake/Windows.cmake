# Windows builds: the system headers without their min/max macros, wide (UTF-16) API names, Windows 10.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0A00)

# CLI11 and nlohmann-json are header-only: in a cross build Debian's copies serve the Windows target too,
# without opening the rest of the host's /usr/include to it.
if(CMAKE_CROSSCOMPILING)
  set(VESTREL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${VESTREL_HOST_HEADERS})
  foreach(header_dir IN ITEMS CLI nlohmann)
    if(NOT EXISTS ${VESTREL_HOST_HEADERS}/${header_dir})
      file(CREATE_LINK /usr/include/${header_dir} ${VESTREL_HOST_HEADERS}/${header_dir} SYMBOLIC)
    endif()
  endforeach()
  include_directories(SYSTEM ${VESTREL_HOST_HEADERS})
endif()

# The version resource (the values the window's embedded one has) and the application manifest (UTF-8
# as the active code page, long paths, per-monitor DPI), compiled by windres into the program. The window
# asks for administrator rights, since reading raw drives needs them; the CLI runs as invoked and says
# when a drive needs an elevated console.
enable_language(RC)
function(vestrel_windows_resources target execution_level)
  string(REPLACE "." "," rc_file_version "${PROJECT_VERSION}")
  string(REPLACE "." "," rc_product_version "${VESTREL_PRODUCT_VERSION}.0.0")
  set(rc_execution_level ${execution_level})
  set(rc_manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/vestrel.manifest.in ${rc_manifest} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/vestrel.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${rc_manifest})
  target_sources(${target} PRIVATE ${rc})
endfunction()
