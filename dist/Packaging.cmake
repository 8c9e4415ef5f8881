# Installation (cmake --install) and the Debian package (make package).
# Included last, so that every program target is known here.
include(GNUInstallDirs)

install(TARGETS quorvo-authoring RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations read-only before the program runs (full RELRO).
target_link_options(quorvo-authoring PRIVATE -Wl,-z,relro,-z,now)
# quorvo-lists installs itself (src/cli); the package takes it along.

set(QUORVO_DIST ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${QUORVO_DIST}/quorvo-authoring.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORVO_DIST}/quorvo-authoring.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME quorvo-authoring.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME quorvo-authoring.png)

# Debian wants the manual pages and the changelog compressed, without a time
# stamp in the gzip header (reproducible).
set(quorvo_gz ${CMAKE_CURRENT_BINARY_DIR}/dist)
set(quorvo_manuals quorvo-authoring.1)
if(TARGET quorvo-lists)
  list(APPEND quorvo_manuals quorvo-lists.1)
endif()
set(quorvo_gz_files ${quorvo_gz}/changelog.gz)
add_custom_command(
  OUTPUT ${quorvo_gz}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quorvo_gz}
  COMMAND gzip -9n -c ${QUORVO_DIST}/changelog > ${quorvo_gz}/changelog.gz
  DEPENDS ${QUORVO_DIST}/changelog
  VERBATIM)
foreach(manual ${quorvo_manuals})
  add_custom_command(
    OUTPUT ${quorvo_gz}/${manual}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${quorvo_gz}
    COMMAND gzip -9n -c ${QUORVO_DIST}/${manual} > ${quorvo_gz}/${manual}.gz
    DEPENDS ${QUORVO_DIST}/${manual}
    VERBATIM)
  list(APPEND quorvo_gz_files ${quorvo_gz}/${manual}.gz)
  install(FILES ${quorvo_gz}/${manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(dist_files ALL DEPENDS ${quorvo_gz_files})
install(FILES ${QUORVO_DIST}/copyright ${quorvo_gz}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvo-authoring)

# Packing (and installing) takes what is built, and does not build the tests
# and benchmarks first: `make package` builds the programs below, and the
# package test packs while other tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# What `make package` builds before it packs: the programs, not the tests.
add_custom_target(programs DEPENDS quorvo-authoring dist_files)
if(TARGET quorvo-lists)
  add_dependencies(programs quorvo-lists)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvo-authoring)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvo authoring team")
set(CPACK_PACKAGE_CONTACT "Quorvo Authoring <authoring@quorvo.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the question lists of a quiz game")
# Lines of at most 80 characters; CPack indents them for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Desktop authoring editor for the enciphered .dom question lists of the"
  "quiz game Quorvo - Zanfiro?. Authors open or create lists, edit questions"
  "with the checks the game's display needs, search a list, remove duplicate"
  "questions, merge lists, and print a list as an A4 question sheet."
  "The user interface is in Italian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Italian texts of Qt's own dialog buttons ("Sì", "Annulla").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-wine, fonts-liberation2, printer-driver-cups-pdf")
include(CPack)
