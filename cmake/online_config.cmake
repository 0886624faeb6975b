# Build-time values of the online services, written into a generated header that only
# src/online/online_config.cpp includes. A packager sets them on the command line, for example
#   cmake -DVELTRINO_GA4_MEASUREMENT_ID=G-XXXXXXX -DVELTRINO_GA4_API_SECRET=... ...
# The secret never belongs in the repository. With an empty measurement id or secret (the
# default) the program sends no usage events and starts no thread for them.
# Empty: no announcements service, so the dialog never asks one (no request, no name lookup).
set(VELTRINO_GAS_API_URL "" CACHE STRING "Address of the announcements service (empty: none)")
set(VELTRINO_PRODUCT_CODE "veltrino" CACHE STRING "Identifier of this program at the announcements service")
option(VELTRINO_GA4_ENABLE_TRACKING "Usage events switch (events also need the measurement id and the secret)" ON)
set(VELTRINO_GA4_MEASUREMENT_ID "" CACHE STRING "Measurement id of the usage-event data stream")
set(VELTRINO_GA4_API_SECRET "" CACHE STRING "Measurement Protocol API secret (keep it out of the repository)")
set(VELTRINO_GA4_ENDPOINT "https://www.google-analytics.com" CACHE STRING
    "Base address of the usage-event collection service")

# The values become C++ string literals and parts of request addresses.
function(veltrino_check_online_value name pattern)
    if(NOT "${${name}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${name} has characters it may not hold: \"${${name}}\"")
    endif()
endfunction()
veltrino_check_online_value(VELTRINO_GAS_API_URL "^(https?://[^\"\\\\ ]+)?$")
veltrino_check_online_value(VELTRINO_GA4_ENDPOINT "^https?://[^\"\\\\ ?#]+$")
veltrino_check_online_value(VELTRINO_PRODUCT_CODE "^[^\"\\\\]*$")
veltrino_check_online_value(VELTRINO_GA4_MEASUREMENT_ID "^[A-Za-z0-9_-]*$")
veltrino_check_online_value(VELTRINO_GA4_API_SECRET "^[A-Za-z0-9_-]*$")

if(VELTRINO_TESTS AND NOT "${VELTRINO_GA4_API_SECRET}" STREQUAL "")
    message(WARNING "The tests that run the built program (tst_program) will send its usage events with "
                    "this secret; build packages with -DVELTRINO_TESTS=OFF.")
endif()

if(VELTRINO_GA4_ENABLE_TRACKING)
    set(VELTRINO_GA4_TRACKING_VALUE true)
else()
    set(VELTRINO_GA4_TRACKING_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/online/build_config.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/online/build_config.h @ONLY)
target_include_directories(veltrino_online PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
