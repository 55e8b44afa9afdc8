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

# What a distribution asks of every package: its licence and its changes, compressed as man
# pages are.
install(FILES ${NODARIA_DATA}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(NODARIA_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${NODARIA_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${CMAKE_COMMAND} -E copy ${NODARIA_DATA}/changelog ${PROJECT_BINARY_DIR}/doc/
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/doc/changelog
    DEPENDS ${NODARIA_DATA}/changelog VERBATIM)
install(FILES ${NODARIA_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
add_custom_target(nodaria_man ALL DEPENDS ${NODARIA_MAN_GZ} ${NODARIA_CHANGELOG_GZ})

# A stripped install (the package's) also drops the compiler's notes that strip keeps, as a
# distribution's own packaging does.
install(CODE "set(NODARIA_STRIP \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB programs "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/*")
        foreach(program IN LISTS programs)
            execute_process(COMMAND "${NODARIA_STRIP}" --remove-section=.comment
                                    --remove-section=.note "${program}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])
# A build of the program alone (the release preset) is installable too.
add_dependencies(nodaria nodaria_man)
