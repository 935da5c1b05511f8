# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

# Distributors put their own name and address here.
set(BC_MAINTAINER "balance-check developers <maintainers@balance-check.invalid>"
    CACHE STRING "The package's maintainer: name <address>")

# The demo installation is a program of its own in the package.
install(TARGETS balance-check vlm-render demo-installation RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/balance-check.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/balance-check.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/jp.corvant.balance_check.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES docs/balance-check-result.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/balance-check)
# Bash completion, found by the command's name when bash-completion is installed.
install(FILES data/completions/balance-check data/completions/vlm-render
              data/completions/balance-check-demo
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages and the change log compressed as Debian keeps them (gzip -9n: no name, no time,
# the same bytes in every build).
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
set(compressed)
foreach(source man/balance-check.1 man/vlm-render.1 man/balance-check-demo.1
               ${CMAKE_BINARY_DIR}/package/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  set(gz ${CMAKE_BINARY_DIR}/package/${name}.gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9nc ${path} > ${gz} DEPENDS ${path} VERBATIM)
  list(APPEND compressed ${gz})
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed})
list(FILTER compressed INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/balance-check)

# cpack packs what is built: it does not build every test and benchmark first. `packaged`
# builds what the package holds, and nothing else.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
add_custom_target(packaged)
add_dependencies(packaged balance-check vlm-render demo-installation compressed-docs catalogues)

set(CPACK_PACKAGE_NAME balance-check)
set(CPACK_PACKAGE_VERSION ${BC_VERSION})
set(CPACK_PACKAGE_VENDOR "balance-check developers")
set(CPACK_PACKAGE_CONTACT "${BC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds the accounts whose opening balances an old conversion left unsound")
# One string: the control file's extended description, a line each.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Walks every accounting dataset registered in the accounting product's Firebird\n"
       "system database, lists the accounts whose opening balances were left unsound,\n"
       "and previews and prints a check list through its own report engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped and their debug information goes into balance-check-dbgsym, as
# Debian's builds do (the debug package strips them itself: they reach it unstripped).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MendDebugPackage.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs need but do not link: the embedded Firebird engine, the faces standing in
# for the Windows ones, Qt's Japanese texts and the icon theme of the preview's buttons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, fonts-ipafont, fonts-liberation2, fonts-ocr-b, fontconfig, qt6-translations-l10n, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, desktop-file-utils")
include(CPack)
