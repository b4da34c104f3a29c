# cpack -G DEB builds vestrel_<version>_<arch>.deb from the install rules. dpkg-shlibdeps fills in
# Depends with the Debian packages of the libraries the programs link; the desktop, icon and man
# caches are refreshed by the triggers of the packages that own them.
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
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vestrel)
include(CPack)
