# What `cmake --install` puts on a desktop: both programs, the menu entry, the icon, the
# software-centre metadata and the manual pages. Included after every target is defined, so
# the command-line program is installed as soon as its target exists.
include(GNUInstallDirs)

set(NODARIA_APP_ID org.nodaria.Nodaria)
set(NODARIA_DATA ${PROJECT_SOURCE_DIR}/data)

install(TARGETS nodaria RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NODARIA_DATA}/${NODARIA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${NODARIA_DATA}/${NODARIA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${NODARIA_DATA}/${NODARIA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(NODARIA_MAN_PAGES nodaria)
if(TARGET nodaria-cli)
    install(TARGETS nodaria-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND NODARIA_MAN_PAGES nodaria-cli)
endif()

# Manual pages are installed compressed, as man expects them on Debian.
find_program(NODARIA_GZIP gzip REQUIRED)
foreach(page IN LISTS NODARIA_MAN_PAGES)
    set(gz ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${NODARIA_DATA}/${page}.1 ${PROJECT_BINARY_DIR}/man/
        COMMAND ${NODARIA_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}.1
        DEPENDS ${NODARIA_DATA}/${page}.1 VERBATIM)
    list(APPEND NODARIA_MAN_GZ ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(nodaria_man ALL DEPENDS ${NODARIA_MAN_GZ})
# A build of the program alone (the release preset) is installable too.
add_dependencies(nodaria nodaria_man)
