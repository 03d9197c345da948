#!/usr/bin/env bash
# Remakes res/win32/layercopier.ico and res/layercopier.png (the desktop entry's icon) from the
# picture in res/AppIcon.cpp.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for tool in make-ico icon-pam; do
    c++ -std=c++20 -Wall -Wextra -I"$root" "$root/tools/ico/$tool.cpp" "$root/res/AppIcon.cpp" \
        -o "$tmp/$tool"
done
"$tmp/make-ico" "$root/res/win32/layercopier.ico"
"$tmp/icon-pam" >"$tmp/icon.pam"
# No time stamps in the file, so that a remade icon is byte for byte the same.
convert "$tmp/icon.pam" -define png:exclude-chunks=date,time +set date:create +set date:modify \
    "png32:$root/res/layercopier.png"
