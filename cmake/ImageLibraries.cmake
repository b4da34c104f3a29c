# The libraries that read disk image containers (libewf, libvhdi, libvmdk, libqcow). Each one found is
# compiled in; without it its reader (volume/<name>_image.cpp) is left out and the format is refused
# with an error that says so. The Windows cross build finds none: MinGW has no build of them.
set(VESTREL_IMAGE_LIBRARIES)
set(VESTREL_IMAGE_DEFINITIONS)
foreach(name IN ITEMS ewf vhdi vmdk qcow)
  string(TOUPPER ${name} upper)
  find_path(LIB${upper}_INCLUDE_DIR lib${name}.h)
  find_library(LIB${upper}_LIBRARY ${name})
  if(LIB${upper}_INCLUDE_DIR AND LIB${upper}_LIBRARY)
    file(STRINGS ${LIB${upper}_INCLUDE_DIR}/lib${name}/definitions.h version_line
         REGEX "#define LIB${upper}_VERSION_STRING")
    string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" version "${version_line}")
    message(STATUS "Image containers: lib${name} ${version} found")
    list(APPEND VESTREL_IMAGE_LIBRARIES ${LIB${upper}_LIBRARY})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/volume/${name}_image.cpp PROPERTIES
      INCLUDE_DIRECTORIES ${LIB${upper}_INCLUDE_DIR})
    list(APPEND VESTREL_IMAGE_DEFINITIONS VESTREL_WITH_LIB${upper}="${version}")
  else()
    message(STATUS "Image containers: lib${name} not found; its format is not supported in this build")
    list(REMOVE_ITEM VESTREL_CORE_SOURCES ${CMAKE_SOURCE_DIR}/volume/${name}_image.cpp)
  endif()
endforeach()
# Only the files that choose among the readers learn which ones are there.
set_source_files_properties(${CMAKE_SOURCE_DIR}/volume/image_format.cpp ${CMAKE_SOURCE_DIR}/volume/image_device.cpp
  PROPERTIES COMPILE_DEFINITIONS "${VESTREL_IMAGE_DEFINITIONS}")
