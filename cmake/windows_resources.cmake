# The version resource and the application manifest of veltrino.exe, made from the project's
# version and names so that they cannot fall out of step with it.
set(VELTRINO_VENDOR "Veltrino")
set(VELTRINO_PRODUCT_NAME "Veltrino")
set(VELTRINO_DESCRIPTION "Veltrino desktop clock overlay")
set(VELTRINO_COPYRIGHT "Copyright (c) 2026 The Veltrino developers. MIT licence.")
set(VELTRINO_RC_ICON "${PROJECT_SOURCE_DIR}/resources/icon.ico")
set(VELTRINO_RC_MANIFEST "${PROJECT_BINARY_DIR}/veltrino.manifest")
configure_file(resources/windows/veltrino.manifest.in veltrino.manifest @ONLY)
if(MSVC)
    # MSVC's linker writes a manifest of its own and merges the one it is given into it; a second
    # manifest resource in the script would clash with it.
    set(VELTRINO_RC_MANIFEST_LINE "")
    target_sources(veltrino PRIVATE ${VELTRINO_RC_MANIFEST})
else()
    set(VELTRINO_RC_MANIFEST_LINE "1 24 \"${VELTRINO_RC_MANIFEST}\"")
endif()
configure_file(resources/windows/veltrino.rc.in veltrino.rc @ONLY)
enable_language(RC)
target_sources(veltrino PRIVATE ${PROJECT_BINARY_DIR}/veltrino.rc)
# The resource compiler's dependency scan does not see what the script reads.
set_property(SOURCE ${PROJECT_BINARY_DIR}/veltrino.rc APPEND PROPERTY OBJECT_DEPENDS
             ${VELTRINO_RC_ICON} ${VELTRINO_RC_MANIFEST})
