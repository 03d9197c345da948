#!/usr/bin/env bash
# Long-run benchmark: one capture run of 10,050 layers of the sample target, 32 x 32 BMP frames,
# at the shortest pause the target keeps up with. Prints the program's resident memory, open
# descriptors, shared-memory segments and X resources every 1000 frames and at the end, and
# checks that frames 0001 to 10050 are all there, each complete and showing its own layer.
# Too long for scripts/test, which runs the same test over 300 layers.
#
# usage: bench/long_run.sh [LAYERS [PAUSE_MS...]]
#   LAYERS    default 10050
#   PAUSE_MS  pauses to try, shortest first (default 0 1 2 5 10 20 50): a pause is taken when
#             1000 layers at it come through whole; the long run then goes at that pause, and
#             at the next one if the target still falls behind once.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=${1:-10050}
shift || true
pauses=("$@")
if [ ${#pauses[@]} -eq 0 ]; then
    pauses=(0 1 2 5 10 20 50)
fi

build=build-rel
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target e2e_LongRun_test layercopier sample-target >/dev/null

run() { # layers pause
    LC_LONG_RUN_LAYERS=$1 LC_LONG_RUN_PAUSE=$2 "$build/e2e_LongRun_test" --gtest_brief=1
}

for pause in "${pauses[@]}"; do
    echo "== $pause ms: 1000 layers first"
    if ! out=$(run 1000 "$pause" 2>&1); then
        echo "   $(grep -E '^saved|frames/s' <<<"$out" | tr '\n' ' ')"
        echo "   the target fell behind, or a frame was wrong: a longer pause"
        continue
    fi
    echo "== $layers layers at a pause of $pause ms"
    if run "$layers" "$pause"; then
        exit 0
    fi
    echo "   failed at $pause ms: a longer pause"
done
echo "long_run: no pause gave a whole run"
exit 1
