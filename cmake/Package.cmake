# The Debian package, made by CPack from what `cmake --install` installs: `cpack -G DEB` in a
# build folder gives quorvex_VERSION_ARCH.deb (scripts/package.sh makes a release build for it;
# the suite's package test packs the build under test). Its Depends are what dpkg-shlibdeps finds
# the programs need, and the Python the bridge runs on.

# The package's documents, beside the README (cmake --install puts them there too).
set(QUORVEX_MAINTAINER "The Quorvex developers <quorvex@example.org>")
set(QUORVEX_CHANGELOG_DATE "Tue, 01 Dec 2026 00:00:00 +0000")
set(QUORVEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvex)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${QUORVEX_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(quorvex_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${QUORVEX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvex developers")
set(CPACK_PACKAGE_CONTACT ${QUORVEX_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal reference manager and bibliography formatter")
set(CPACK_PACKAGE_DESCRIPTION [=[Quorvex keeps databases of bibliographic references (journal
articles, books and abstracts), searches and marks them, and turns them into
formatted bibliographies: text files, word-processor files, a running word
processor (LibreOffice Writer through the bridge), and citations replaced
inside a manuscript, also in OpenDocument and Word files. It imports and
exports MEDLINE, RIS, BibTeX and CSL JSON.

The package holds the desktop program quorvex (Qt 6) and the command-line
tool qrvex, which does the same work from scripts.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The bridge's Python; LibreOffice's own Python bridge (python3-uno) brings LibreOffice with it,
# so it is recommended (apt installs it unless told not to) rather than required of every
# installation that never types a bibliography into Writer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-dbus, python3-gi")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-uno, libreoffice-writer")
include(CPack)

# The package of the build under test, unpacked and run (tests/package/check_package.sh).
if(QUORVEX_BUILD_TESTS AND TARGET quorvex)
  add_test(NAME package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check_package.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_VERSION})
  set_tests_properties(package PROPERTIES TIMEOUT 300)
endif()
