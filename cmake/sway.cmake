# The sway desktop backend (desktop/sway): wayland-client and xkbcommon, with client code that
# wayland-scanner generates from the protocol definitions at build time. xdg-shell comes from
# Debian's wayland-protocols; the wlroots protocols from the wlroots source package, fetched once
# into the build folder by scripts/wlr-protocols.
pkg_check_modules(WAYLANDLIBS REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
pkg_get_variable(LC_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT LC_WAYLAND_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-protocols is missing: run scripts/setup")
endif()
find_program(LC_WAYLAND_SCANNER wayland-scanner REQUIRED)

set(LC_WLR_PROTOCOLS_DIR ${CMAKE_BINARY_DIR}/wlr-protocols)
if(NOT EXISTS ${LC_WLR_PROTOCOLS_DIR}/wlr-virtual-pointer-unstable-v1.xml)
    message(STATUS "Fetching the wlroots protocol definitions (apt-get source wlroots)")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/wlr-protocols ${LC_WLR_PROTOCOLS_DIR}
        RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
        message(FATAL_ERROR "The wlroots protocol definitions could not be fetched: run "
            "scripts/setup (it adds the deb-src entry), or configure with -DLC_BUILD_SWAY=OFF")
    endif()
endif()

set(LC_PROTOCOL_CODE_DIR ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${LC_PROTOCOL_CODE_DIR})
# Client header and glue code for one protocol; the sources go into the list named by `out`.
function(lc_wayland_protocol xml out)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${LC_PROTOCOL_CODE_DIR}/${name}-client-protocol.h)
    set(code ${LC_PROTOCOL_CODE_DIR}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
        COMMAND ${LC_WAYLAND_SCANNER} client-header ${xml} ${header}
        COMMAND ${LC_WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml} VERBATIM)
    set(${out} ${${out}} ${header} ${code} PARENT_SCOPE)
endfunction()

set(LC_PROTOCOL_SOURCES)
lc_wayland_protocol(${LC_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml LC_PROTOCOL_SOURCES)
foreach(protocol wlr-screencopy-unstable-v1 virtual-keyboard-unstable-v1
        wlr-virtual-pointer-unstable-v1)
    lc_wayland_protocol(${LC_WLR_PROTOCOLS_DIR}/${protocol}.xml LC_PROTOCOL_SOURCES)
endforeach()
add_library(lc_wayland_protocols STATIC ${LC_PROTOCOL_SOURCES})
target_include_directories(lc_wayland_protocols SYSTEM PUBLIC ${LC_PROTOCOL_CODE_DIR})
target_link_libraries(lc_wayland_protocols PUBLIC PkgConfig::WAYLANDLIBS)

lc_layer(lc_desktop_sway FOLDERS desktop/sway LINKS lc_desktop lc_wayland_protocols)
