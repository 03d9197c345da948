#!/usr/bin/env bash
# scripts/deb-src-entries against small apt folders: the machine's own Debian entries come back
# as deb-src with their mirror, suites, components and options; other vendors' and disabled
# entries do not.
set -euo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
expect() { # name, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

mkdir -p "$tmp/apt/sources.list.d"
cat >"$tmp/apt/sources.list.d/debian.sources" <<'SRC'
Types: deb
# a comment
URIs: http://mirror.example.lan/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example.lan/debian-security
Suites: bookworm-security
Components: main
Enabled: no

Types: deb
URIs: http://proxy.lan:3142/debian-security
Suites: bookworm-security
Components: main
SRC
cat >"$tmp/apt/sources.list.d/vendor.sources" <<'SRC'
Types: deb
URIs: https://vendor.example/apt
Suites: nodistro
Components: main
SRC
cat >"$tmp/apt/sources.list" <<'SRC'
# deb http://old.example/debian bookworm main
deb [arch=amd64 signed-by=/k.gpg] http://mirror.example.lan/debian bookworm main
deb http://mirror.example.lan/debian bookworm-updates main
deb https://vendor.example/apt cloud-sdk-bookworm main
deb-src http://mirror.example.lan/debian bullseye main
SRC

expect "deb822 entries" "$(printf '%s\n' \
    'Types: deb-src' 'URIs: http://mirror.example.lan/debian' 'Suites: bookworm bookworm-updates' \
    'Components: main contrib' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' '' \
    'Types: deb-src' 'URIs: http://proxy.lan:3142/debian-security' 'Suites: bookworm-security' \
    'Components: main')" "$("$root/scripts/deb-src-entries" sources "$tmp/apt" bookworm)"
expect "one-line entries" "$(printf '%s\n' \
    'deb-src [arch=amd64 signed-by=/k.gpg] http://mirror.example.lan/debian bookworm main' \
    'deb-src http://mirror.example.lan/debian bookworm-updates main')" \
    "$("$root/scripts/deb-src-entries" list "$tmp/apt" bookworm)"
expect "another release" "" "$("$root/scripts/deb-src-entries" list "$tmp/apt" trixie)"
expect "no files" "" "$("$root/scripts/deb-src-entries" sources "$tmp/none" bookworm)"
# No host is written into the project's scripts: the entries come from the machine.
expect "no mirror named" "" "$(grep -l 'deb\.debian\.org' "$root/scripts/setup" || true)"

echo "$((5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
