#!/usr/bin/env bash
# Remakes res/win32/layercopier.ico from the picture in res/AppIcon.cpp.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -Wall -Wextra -I"$root" "$root/tools/ico/make-ico.cpp" "$root/res/AppIcon.cpp" \
    -o "$tmp/make-ico"
"$tmp/make-ico" "$root/res/win32/layercopier.ico"
