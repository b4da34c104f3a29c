# cpack -G DEB builds vestrel_<version>_<arch>.deb from the install rules. dpkg-shlibdeps fills in
# Depends with the Debian packages of the libraries the programs link; the desktop, icon and man
# caches are refreshed by the triggers of the packages that own them. The Windows build makes a portable
# ZIP and an NSIS installer instead (below).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestrel)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane <${VESTREL_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find deleted files on FAT, exFAT and NTFS volumes and recover them")
set(CPACK_PACKAGE_DESCRIPTION
    "Vestrel reads the file-system structures of FAT12, FAT16, FAT32, exFAT and
NTFS volumes, and of images of them, lists the deleted files it finds there with a
recovery grade, and copies what is left of them into a folder. It comes as a
window (vestrel) and a command-line tool (vestrel-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VESTREL_SITE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
  # vestrel-<version>-win64.zip and .exe: the installer installs for all users into Program Files (it asks
  # for administrator rights), adds the window to the Start menu, and registers an uninstaller that
  # removes every file it installed. A version already installed is uninstalled first.
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME vestrel-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Vestrel)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vestrel)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_PACKAGE_NAME Vestrel)
  set(CPACK_NSIS_DISPLAY_NAME "Vestrel ${PROJECT_VERSION}")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_URL_INFO_ABOUT ${VESTREL_SITE_URL})
  set(CPACK_NSIS_CONTACT ${VESTREL_SUPPORT_MAIL})
  if(VESTREL_BUILD_GUI)
    set(CPACK_PACKAGE_EXECUTABLES vestrel Vestrel)
    set(CPACK_NSIS_INSTALLED_ICON_NAME vestrel.exe)
  endif()
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vestrel)
include(CPack)
