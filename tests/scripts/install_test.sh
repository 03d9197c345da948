#!/usr/bin/env bash
# Installs the build into a scratch prefix and packs the Debian package, as a user would, and
# checks what lands where: the executable, its desktop entry and icon, the package's files and
# dependencies, and the executable's --version, --help and refused arguments.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0 checks=0
check() { # description, command...
    local what=$1
    shift
    checks=$((checks + 1))
    if ! "$@" >"$tmp/out" 2>&1; then
        echo "FAIL $what"
        cat "$tmp/out"
        failures=$((failures + 1))
    fi
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check "the executable" test -x "$tmp/prefix/bin/layercopier"
check "the desktop entry" desktop-file-validate "$tmp/prefix/share/applications/layercopier.desktop"
check "Exec names the installed executable, as KWin wants" grep -qx "Exec=$tmp/prefix/bin/layercopier" "$tmp/prefix/share/applications/layercopier.desktop"
check "KWin's captures and fake input asked for" grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$tmp/prefix/share/applications/layercopier.desktop"
check "a Graphics program" grep -qx 'Categories=Graphics;' "$tmp/prefix/share/applications/layercopier.desktop"
check "the icon is a 32 x 32 PNG" bash -c "identify -format '%m %wx%h' '$tmp/prefix/share/icons/hicolor/32x32/apps/layercopier.png' | grep -qx 'PNG 32x32'"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check "--version" bash -c "[ \"\$(env -u DISPLAY '$tmp/prefix/bin/layercopier' --version)\" = 'layercopier $version' ]"
check "--help" bash -c "env -u DISPLAY '$tmp/prefix/bin/layercopier' --help | head -n1 | grep -qx 'Usage: layercopier  *the window'"
check "the manual page" grep -q '^.SH EXIT STATUS' "$tmp/prefix/share/man/man1/layercopier.1"
# A run that cannot begin answers 2 with one line on stderr: a bad value before the display is
# looked for, then no display.
not_begun() { # expected words on stderr, arguments...
    local words=$1 status=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK "$tmp/prefix/bin/layercopier" "$@" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$tmp/stdout" ] && grep -q -- "$words" "$tmp/stderr"
}
check "run with a bad value: status 2" not_begun "--pause 'x': must be" run --pause x
check "run with no display: status 2" not_begun "no display" run --window 0x1
refused() {
    local status=0
    env -u DISPLAY "$tmp/prefix/bin/layercopier" --bogus >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$tmp/stdout" ] && [ "$(wc -l <"$tmp/stderr")" -eq 1 ]
}
check "another argument: one line on stderr, status 2" refused

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/deb" >/dev/null)
deb=$(ls "$tmp/deb"/layercopier_"$version"_amd64.deb)
check "the package's files" bash -c "dpkg-deb -c '$deb' | awk '{print \$6}' | grep -E 'layercopier(\\.desktop|\\.png|\\.1)?\$' | sort | tr '\\n' ' ' | grep -qx './usr/bin/layercopier ./usr/share/applications/layercopier.desktop ./usr/share/icons/hicolor/32x32/apps/layercopier.png ./usr/share/man/man1/layercopier.1 '"
check "the package's Exec is /usr/bin/layercopier" bash -c "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/applications/layercopier.desktop | grep -qx 'Exec=/usr/bin/layercopier'"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libfltk1.3 libx11-6 libxext6 libxtst6 libjpeg62-turbo libqpdf29 libtesseract5 tesseract-ocr-eng; do
    check "depends on $package" grep -qE "(^|, )$package( |,|\$)" <<<"$depends"
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
