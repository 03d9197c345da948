# The sway desktop backend (desktop/sway): wayland-client and xkbcommon, with client code that
# wayland-scanner generates from the protocol definitions at build time. xdg-shell and
# xdg-output come from Debian's wayland-protocols; the wlroots protocols from the wlroots source
# package, which scripts/setup fetches (scripts/wlr-protocols) into a cache folder. Configuring
# only reads them there: it never fetches, so it works offline.
pkg_check_modules(WAYLANDLIBS REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
pkg_get_variable(LC_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT LC_WAYLAND_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-protocols is missing: run scripts/setup")
endif()
find_program(LC_WAYLAND_SCANNER wayland-scanner REQUIRED)

# The folder scripts/wlr-protocols fills: the same rule as there.
if(NOT "$ENV{LC_CACHE_DIR}" STREQUAL "")
    set(lc_wlr_default "$ENV{LC_CACHE_DIR}/wlr-protocols")
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(lc_wlr_default "$ENV{XDG_CACHE_HOME}/layercopier/wlr-protocols")
else()
    set(lc_wlr_default "$ENV{HOME}/.cache/layercopier/wlr-protocols")
endif()
set(LC_WLR_PROTOCOLS_DIR "${lc_wlr_default}" CACHE PATH
    "The folder holding the wlroots protocol files (scripts/setup fills it)")
set(LC_WLR_PROTOCOLS wlr-screencopy-unstable-v1 virtual-keyboard-unstable-v1
    wlr-layer-shell-unstable-v1 wlr-virtual-pointer-unstable-v1)
set(lc_wlr_missing)
foreach(protocol ${LC_WLR_PROTOCOLS})
    if(NOT EXISTS "${LC_WLR_PROTOCOLS_DIR}/${protocol}.xml")
        list(APPEND lc_wlr_missing ${protocol}.xml)
    endif()
endforeach()
if(lc_wlr_missing)
    list(JOIN lc_wlr_missing ", " lc_wlr_missing)
    message(FATAL_ERROR "The wlroots protocol files of the sway backend are missing from "
        "${LC_WLR_PROTOCOLS_DIR} (${lc_wlr_missing}). Debian ships them only in the wlroots "
        "source package. Either run scripts/setup, which fetches them into that folder "
        "(scripts/wlr-protocols alone fetches just them), or pass "
        "-DLC_WLR_PROTOCOLS_DIR=<a folder that holds them>, or configure with "
        "-DLC_BUILD_SWAY=OFF to build without the sway backend.")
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
lc_wayland_protocol(${LC_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
    LC_PROTOCOL_SOURCES)
foreach(protocol ${LC_WLR_PROTOCOLS})
    lc_wayland_protocol(${LC_WLR_PROTOCOLS_DIR}/${protocol}.xml LC_PROTOCOL_SOURCES)
endforeach()
add_library(lc_wayland_protocols STATIC ${LC_PROTOCOL_SOURCES})
target_include_directories(lc_wayland_protocols SYSTEM PUBLIC ${LC_PROTOCOL_CODE_DIR})
target_link_libraries(lc_wayland_protocols PUBLIC PkgConfig::WAYLANDLIBS)

lc_layer(lc_desktop_sway FOLDERS desktop/sway LINKS lc_desktop lc_wayland_protocols)
