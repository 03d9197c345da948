# The GNOME desktop backend (desktop/gnome): mutter's ScreenCast and RemoteDesktop over D-Bus
# (GIO), the window's frames through PipeWire, and the GNOME Shell extension that lists the
# windows, installed beside the program.
pkg_check_modules(GNOMELIBS REQUIRED IMPORTED_TARGET gio-2.0 libpipewire-0.3)
lc_layer(lc_desktop_gnome FOLDERS desktop/gnome LINKS lc_desktop PkgConfig::GNOMELIBS)
install(DIRECTORY res/gnome-shell/layercopier@layercopier.localhost
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)
