# What a Linux install carries beside the program: the desktop entry and AppStream metadata under
# the same id, the manual page made from the program's own --help, and, in share/doc, the licence
# in Debian's machine-readable form and a changelog, as a Debian package has them.
set(VELTRINO_APP_ID io.veltrino.Veltrino)
find_program(GZIP gzip REQUIRED)

install(FILES resources/${VELTRINO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The home page, and the screenshot kept there, only when the build names a home page: a software
# centre shows what these say, and AppStream takes only web addresses for them.
set(VELTRINO_METAINFO_HOMEPAGE "")
set(VELTRINO_METAINFO_SCREENSHOTS "")
if(VELTRINO_HOME_URL)
    string(CONCAT VELTRINO_METAINFO_HOMEPAGE "  <url type=\"homepage\">${VELTRINO_HOME_URL}</url>\n")
    string(CONCAT VELTRINO_METAINFO_SCREENSHOTS
        "  <screenshots>\n"
        "    <screenshot type=\"default\">\n"
        "      <caption>A clock panel in the corner of the desktop and its settings</caption>\n"
        "      <image>${VELTRINO_HOME_URL}screenshots/settings.png</image>\n"
        "    </screenshot>\n"
        "  </screenshots>\n")
endif()
configure_file(resources/${VELTRINO_APP_ID}.metainfo.xml.in ${VELTRINO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VELTRINO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# help2man runs the program built here with --help and --version, so the page says what they say.
find_program(HELP2MAN help2man)
if(HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
    add_custom_command(
        OUTPUT veltrino.1.gz
        COMMAND ${HELP2MAN} --no-info --section=1 --source=Veltrino
                "--name=desktop clock overlay with world clocks and calendar countdowns"
                --output=veltrino.1 $<TARGET_FILE:veltrino>
        # -n: no name or time stamp in the archive, so the same page gives the same bytes.
        COMMAND ${GZIP} -9nf veltrino.1
        DEPENDS veltrino
        COMMENT "Writing the manual page from veltrino --help"
        VERBATIM)
    add_custom_target(veltrino_manual_page ALL DEPENDS ${PROJECT_BINARY_DIR}/veltrino.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/veltrino.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(resources/debian/changelog.in changelog @ONLY)
execute_process(COMMAND ${GZIP} -9nf ${PROJECT_BINARY_DIR}/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES resources/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz THIRD-PARTY-NOTICES.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
