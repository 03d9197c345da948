# The KDE Plasma desktop backend (desktop/kde): sd-bus for KWin's scripting and ScreenShot2,
# wayland-client and xkbcommon for KWin's fake input, whose client code wayland-scanner makes
# from plasma-wayland-protocols' definition at build time.
pkg_check_modules(KDELIBS REQUIRED IMPORTED_TARGET libsystemd wayland-client xkbcommon)
find_path(LC_PLASMA_PROTOCOLS_DIR fake-input.xml PATH_SUFFIXES plasma-wayland-protocols
          PATHS /usr/share REQUIRED)
find_program(LC_WAYLAND_SCANNER wayland-scanner REQUIRED)

set(LC_KDE_PROTOCOL_DIR ${CMAKE_BINARY_DIR}/kde-protocols)
file(MAKE_DIRECTORY ${LC_KDE_PROTOCOL_DIR})
add_custom_command(OUTPUT ${LC_KDE_PROTOCOL_DIR}/fake-input-client-protocol.h
                          ${LC_KDE_PROTOCOL_DIR}/fake-input-protocol.c
    COMMAND ${LC_WAYLAND_SCANNER} client-header ${LC_PLASMA_PROTOCOLS_DIR}/fake-input.xml
            ${LC_KDE_PROTOCOL_DIR}/fake-input-client-protocol.h
    COMMAND ${LC_WAYLAND_SCANNER} private-code ${LC_PLASMA_PROTOCOLS_DIR}/fake-input.xml
            ${LC_KDE_PROTOCOL_DIR}/fake-input-protocol.c
    DEPENDS ${LC_PLASMA_PROTOCOLS_DIR}/fake-input.xml VERBATIM)
add_library(lc_kde_protocols STATIC ${LC_KDE_PROTOCOL_DIR}/fake-input-client-protocol.h
                                    ${LC_KDE_PROTOCOL_DIR}/fake-input-protocol.c)
target_include_directories(lc_kde_protocols SYSTEM PUBLIC ${LC_KDE_PROTOCOL_DIR})
target_link_libraries(lc_kde_protocols PUBLIC PkgConfig::KDELIBS)

lc_layer(lc_desktop_kde FOLDERS desktop/kde LINKS lc_desktop lc_kde_protocols)
