# The message catalogues: po/ja.po gives the Japanese of the texts written in English, po/en.po
# the English of those written in Japanese. Each is compiled into locale/LANG/LC_MESSAGES of the
# build (where the programs find it beside bin/) and installed into share/locale.
find_program(MSGFMT msgfmt REQUIRED)
set(BC_CATALOGUES)
foreach(language ja en)
  set(mo ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/balance-check.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES
    COMMAND ${MSGFMT} --check-format -o ${mo} ${PROJECT_SOURCE_DIR}/po/${language}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
    COMMENT "Compiling the ${language} message catalogue")
  list(APPEND BC_CATALOGUES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale/${language}/LC_MESSAGES)
endforeach()
add_custom_target(catalogues ALL DEPENDS ${BC_CATALOGUES})
