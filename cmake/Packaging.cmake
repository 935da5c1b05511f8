# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

install(TARGETS balance-check vlm-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The demo installation is a program of its own in the package.
install(PROGRAMS $<TARGET_FILE:demo-installation> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME balance-check-demo)
install(FILES data/balance-check.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/balance-check.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES man/balance-check.1 man/vlm-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/balance-check-result.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/balance-check)

set(CPACK_PACKAGE_NAME balance-check)
set(CPACK_PACKAGE_VENDOR "balance-check developers")
set(CPACK_PACKAGE_CONTACT "balance-check developers <balance-check@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds the accounts whose opening balances an old conversion left unsound")
set(CPACK_PACKAGE_DESCRIPTION
    "Walks every accounting dataset registered in the accounting product's Firebird system\n"
    "database, lists the accounts whose opening balances were left unsound, and previews and\n"
    "prints a check list through its own report engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs need but do not link: the embedded Firebird engine, the faces standing in
# for the Windows ones, Qt's Japanese texts and the icon theme of the preview's buttons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, fonts-ipafont, fonts-liberation2, fonts-ocr-b, fontconfig, qt6-translations-l10n, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, desktop-file-utils")
include(CPack)
