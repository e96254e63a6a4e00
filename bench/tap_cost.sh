#!/bin/sh
# Counts tap_cost's taps on the tablet's own instructions: the aarch64 build of
# tap_cost under qemu (the dynamically linked qemu-user, which loads plugins)
# with the counting plugin of a desktop build, and prints its table.
#
#   bench/tap_cost.sh [AARCH64_BUILD [DESKTOP_BUILD]]   (build/aarch64, build/release)
set -eu
tablet=${1:-build/aarch64}
desktop=${2:-build/release}
prog=$tablet/bench/tap_cost
plugin=$desktop/bench/tap_count_plugin.so
for f in "$prog" "$plugin"; do
  [ -e "$f" ] || { echo "tap_cost.sh: $f is missing: build tap_cost and tap_count_plugin" >&2; exit 1; }
done
command -v qemu-aarch64 >/dev/null || { echo "tap_cost.sh: needs qemu-aarch64 (apt-get install qemu-user)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
qemu-aarch64 -cpu cortex-a53 -plugin "$(realpath "$plugin"),out=$out" "$prog" --counts "$out"
