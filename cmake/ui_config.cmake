# The settings dialog's link line, written into a generated header that only
# src/ui/maker_links.cpp includes. By default there are no targets and the dialog shows no link
# line; a packager sets the real pages on the command line, for example
#   cmake -DVELTRINO_HOME_URL=https://example.org/ -DVELTRINO_CONTACT_ADDRESS=help@example.org ...
set(VELTRINO_HOME_URL "" CACHE STRING "Home page linked from the settings dialog")
set(VELTRINO_HOME_CAPTION "" CACHE STRING "Caption of the home page link; empty: the home page's host name")
set(VELTRINO_TOOLS_URL "" CACHE STRING
    "Page of the maker's other tools linked from the settings dialog")
set(VELTRINO_CONTACT_ADDRESS "" CACHE STRING "Mail address of the dialog's contact link")
set(VELTRINO_MAIL_SUBJECT "Veltrinoについてのお問い合わせ" CACHE STRING "Subject the contact mail starts with")

# The values become C++ string literals; the pages open in the browser, so only http(s). Empty:
# that link is left out.
function(veltrino_check_ui_value name pattern)
    if(NOT "${${name}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${name} has characters it may not hold: \"${${name}}\"")
    endif()
endfunction()
veltrino_check_ui_value(VELTRINO_HOME_URL "^(https?://[^\"\\\\ ]+)?$")
veltrino_check_ui_value(VELTRINO_TOOLS_URL "^(https?://[^\"\\\\ ]+)?$")
veltrino_check_ui_value(VELTRINO_HOME_CAPTION "^[^\"\\\\]*$")
veltrino_check_ui_value(VELTRINO_CONTACT_ADDRESS "^([^\"\\\\ ?&]+@[^\"\\\\ ?&]+)?$")
veltrino_check_ui_value(VELTRINO_MAIL_SUBJECT "^[^\"\\\\]*$")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/ui/maker_links_config.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/ui/maker_links_config.h @ONLY)
target_include_directories(veltrino_ui PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
