#!/usr/bin/env bash
# Configuring never fetches: with the wlroots protocol files missing, cmake stops with a message
# that names the folder, the missing files and the ways out (scripts/setup, a folder of one's
# own, -DLC_BUILD_SWAY=OFF), and runs no apt-get; the folder it names is the one
# scripts/wlr-protocols fills; with the files there, it configures, still without apt-get.
set -euo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    printf 'FAIL %s\n' "$1"
    failures=$((failures + 1))
}
expect_in() { # name, text, output file (cmake wraps its messages: spaces and newlines are one)
    tr '\n' ' ' <"$3" | tr -s ' ' | grep -qF -- "$2" || { fail "$1: no \"$2\" in"; sed 's/^/    /' "$3"; }
}

# An apt-get that only notes that it ran, first on the PATH.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/apt-get" <<FAKE
#!/bin/sh
echo "apt-get \$*" >>"$tmp/apt-get.calls"
exit 1
FAKE
chmod +x "$tmp/bin/apt-get"

configure() { # build folder, output file, more cmake arguments
    local build=$1 output=$2
    shift 2
    env -u LC_CACHE_DIR PATH="$tmp/bin:$PATH" XDG_CACHE_HOME="$tmp/cache" \
        cmake -S "$root" -B "$build" -G Ninja -DLC_BUILD_BENCH=OFF "$@" >"$output" 2>&1
}
no_apt_get() { # name
    if [ -e "$tmp/apt-get.calls" ]; then
        fail "$1: configuring ran $(cat "$tmp/apt-get.calls")"
        rm -f "$tmp/apt-get.calls"
    fi
}

# The cache folder by default: the one scripts/wlr-protocols names.
folder=$(env -u LC_CACHE_DIR XDG_CACHE_HOME="$tmp/cache" "$root/scripts/wlr-protocols" --dir) || true
[ "$folder" = "$tmp/cache/layercopier/wlr-protocols" ] || fail "scripts/wlr-protocols --dir said $folder"
if configure "$tmp/build-default" "$tmp/default.log"; then
    fail "configured without the protocol files"
fi
no_apt_get "the cache folder"
for text in "missing from $folder" wlr-screencopy-unstable-v1.xml wlr-layer-shell-unstable-v1.xml \
    "scripts/setup" "-DLC_WLR_PROTOCOLS_DIR=" "-DLC_BUILD_SWAY=OFF"; do
    expect_in "the cache folder" "$text" "$tmp/default.log"
done

# A folder of one's own, with one file short.
mkdir -p "$tmp/own"
for f in wlr-screencopy-unstable-v1 virtual-keyboard-unstable-v1 wlr-layer-shell-unstable-v1; do
    cp "$root/tests/scripts/empty-protocol.xml" "$tmp/own/$f.xml"
done
if configure "$tmp/build-own" "$tmp/own.log" -DLC_WLR_PROTOCOLS_DIR="$tmp/own"; then
    fail "configured with a file short"
fi
no_apt_get "a file short"
expect_in "a file short" "missing from $tmp/own (wlr-virtual-pointer-unstable-v1.xml)" "$tmp/own.log"

# Every file there: it configures.
cp "$root/tests/scripts/empty-protocol.xml" "$tmp/own/wlr-virtual-pointer-unstable-v1.xml"
configure "$tmp/build-own" "$tmp/own.log" -DLC_WLR_PROTOCOLS_DIR="$tmp/own" ||
    { fail "did not configure with every file there"; sed 's/^/    /' "$tmp/own.log"; }
no_apt_get "every file there"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "configure offline: passed"
