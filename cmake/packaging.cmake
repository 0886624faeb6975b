# Install rules and packages. Linux: the program in bin, its data files in share/veltrino (where
# the packaged build's resource lookup finds them), a desktop entry and hicolor icons; CPack builds
# a Debian package (cpack -G DEB). Windows: the data files beside the executable (the packaged
# Windows build reads them there), Qt deployed into the same folder, and an installer or a zip.

set(VELTRINO_PACKAGE_CONTACT "Veltrino maintainers <maintainers@veltrino.invalid>" CACHE STRING
    "Maintainer named in the packages")

install(TARGETS veltrino RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Our licence and the notices of what the packages ship, beside the program.
if(WIN32)
    # CR LF, and .txt, so that a double click opens them readable in any Notepad, and NSIS's
    # licence page shows the lines as lines.
    configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
            DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    include(cmake/debian_docs.cmake)
endif()

if(WIN32)
    install(FILES resources/icon.ico resources/icon.png DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Qt's libraries and plugins next to the executable (windeployqt, run by Qt's deploy script).
    # A cross build from Linux has no windeployqt to run; tools/windows/build.sh deploys there.
    if(NOT CMAKE_CROSSCOMPILING)
        if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
            qt_generate_deploy_app_script(TARGET veltrino OUTPUT_SCRIPT veltrino_deploy_script NO_TRANSLATIONS)
        else()
            qt_generate_deploy_app_script(TARGET veltrino FILENAME_VARIABLE veltrino_deploy_script)
        endif()
        install(SCRIPT ${veltrino_deploy_script})
    endif()

    # The cross build's install tree lacks Qt and the MinGW runtime (no windeployqt there), so its
    # packages are made from the complete folder tools/windows/build.sh deploys.
    if(CMAKE_CROSSCOMPILING)
        set(VELTRINO_WINDOWS_DEPLOY_DIR "" CACHE PATH "Cross build: the deployed folder CPack packs")
        if(VELTRINO_WINDOWS_DEPLOY_DIR)
            set(CPACK_INSTALL_CMAKE_PROJECTS "")
            set(CPACK_INSTALLED_DIRECTORIES "${VELTRINO_WINDOWS_DEPLOY_DIR};.")
        endif()
    endif()

    # CPack's NSIS installer as it comes: a Program Files install for every account, which asks
    # for administrator rights. Settings and autostart are per user anyway (%APPDATA%, the HKCU
    # Run key), and the program folder stays out of reach of what runs as the user.
    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "Veltrino")
    set(CPACK_NSIS_DISPLAY_NAME "Veltrino")
    set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/icon.ico")
    # bzip2: 5 s and 13.5 MB for the cross build's 41 MB here, against 27 s and 11 MB with lzma.
    set(CPACK_NSIS_COMPRESSOR bzip2)
    set(CPACK_NSIS_URL_INFO_ABOUT "${VELTRINO_HOME_URL}")
    set(CPACK_NSIS_CONTACT "${VELTRINO_PACKAGE_CONTACT}")
    # The licence page shows our own licence; the notices of what ships with it lie beside it.
    set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_BINARY_DIR}/LICENSE.txt")
    # A 64-bit program gets a 64-bit installer. NSIS's default x86 one does not even start under
    # the wine the Windows lane uses (wine64 only, no 32-bit support).
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    endif()
    # The installer's own version resource, as Explorer's properties and SmartScreen show it, with
    # the names of the program's (cmake/windows_resources.cmake).
    string(APPEND CPACK_NSIS_DEFINES "
  VIProductVersion ${PROJECT_VERSION}.0
  VIFileVersion ${PROJECT_VERSION}.0
  VIAddVersionKey /LANG=0 ProductName '${VELTRINO_PRODUCT_NAME}'
  VIAddVersionKey /LANG=0 CompanyName '${VELTRINO_VENDOR}'
  VIAddVersionKey /LANG=0 FileDescription '${VELTRINO_PRODUCT_NAME} ${PROJECT_VERSION} installer'
  VIAddVersionKey /LANG=0 FileVersion '${PROJECT_VERSION}'
  VIAddVersionKey /LANG=0 ProductVersion '${PROJECT_VERSION}'
  VIAddVersionKey /LANG=0 LegalCopyright '${VELTRINO_COPYRIGHT}'")
    # The program as NSIS names it under $INSTDIR (a flat cross build's bin is ".").
    if(CMAKE_INSTALL_BINDIR STREQUAL ".")
        set(veltrino_installed_exe "veltrino.exe")
    else()
        string(REPLACE "/" "\\" veltrino_installed_exe "${CMAKE_INSTALL_BINDIR}/veltrino.exe")
    endif()
    # The NSIS lines below reach CPack as written, not unescaped once more.
    set(CPACK_VERBATIM_VARIABLES ON)
    set(CPACK_NSIS_INSTALLED_ICON_NAME "${veltrino_installed_exe}")
    # A Start menu entry; autostart at logon is the program's own setting. The uninstaller takes
    # away the Run value the program's autostart wrote, but only one naming this installation.
    set(CPACK_NSIS_CREATE_ICONS_EXTRA
        "CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Veltrino.lnk' '$INSTDIR\\${veltrino_installed_exe}'")
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\$MUI_TEMP\\Veltrino.lnk'")
    # The Finish page offers to start the program. The installer runs with administrator rights,
    # maybe as another account (an over-the-shoulder prompt): started from it, the program would
    # keep its settings and autostart value in that account. Explorer starts it as the user
    # whose desktop it is, without the rights.
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN "${veltrino_installed_exe}")
    string(APPEND CPACK_NSIS_DEFINES "
  !define MUI_FINISHPAGE_RUN_FUNCTION veltrino_start_as_user
  Function veltrino_start_as_user
    Exec '\"$WINDIR\\explorer.exe\" \"$INSTDIR\\${veltrino_installed_exe}\"'
  FunctionEnd")
    # A running program keeps its executable and DLLs from being replaced or deleted: an update
    # would mix two versions, an uninstall would drop the entry and leave the folder behind. So
    # both wait until it is ended (a silent run fails instead). Only an instance started from
    # this folder holds it; opening the executable for writing fails while one runs.
    set(veltrino_until_closed "
  IfFileExists '$INSTDIR\\${veltrino_installed_exe}' 0 veltrino_closed
  veltrino_check:
  ClearErrors
  FileOpen $0 '$INSTDIR\\${veltrino_installed_exe}' a
  IfErrors veltrino_running
  FileClose $0
  Goto veltrino_closed
  veltrino_running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION 'Veltrino is running. End it with the exit entry of its tray icon menu, then choose Retry.' /SD IDCANCEL IDRETRY veltrino_check
  Abort
  veltrino_closed:")
    set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "${veltrino_until_closed}")
    set(veltrino_run_key "Software\\Microsoft\\Windows\\CurrentVersion\\Run")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${veltrino_until_closed}
  ReadRegStr $0 HKCU '${veltrino_run_key}' 'Veltrino'
  StrCmp $0 '\"$INSTDIR\\${veltrino_installed_exe}\"' 0 +2
    DeleteRegValue HKCU '${veltrino_run_key}' 'Veltrino'")
else()
    install(FILES resources/icon.ico resources/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrino)
    foreach(size 16 32 48)
        install(FILES resources/hicolor/${size}x${size}/veltrino.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES resources/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
            RENAME veltrino.png)

    set(CPACK_GENERATOR DEB)
    # The package installs where this tree was configured to, so the data directory compiled
    # into the program (VELTRINO_DATA_DIR) is the one the package fills.
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The Qt libraries the program links, read from the executable by dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The clock labels and menus use Japanese text and emoji.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELTRINO_HOME_URL}")
endif()

set(CPACK_PACKAGE_NAME veltrino)
set(CPACK_PACKAGE_VENDOR "Veltrino")
set(CPACK_PACKAGE_CONTACT "${VELTRINO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop clock overlay with world clocks and calendar countdowns")
# Broken into lines as Debian's control file wants them (at most 80 columns).
set(CPACK_PACKAGE_DESCRIPTION "Small translucent, click-through panels in a corner of one display or of
every display, with up to five clocks and countdowns to the next events of an
iCal feed. It lives in the notification area, where its menu opens the
settings.")
set(CPACK_STRIP_FILES ON)
include(CPack)
