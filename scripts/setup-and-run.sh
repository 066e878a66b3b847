#!/usr/bin/env bash
# Set-up and run: installs what the build needs, builds the Release plug-in,
# installs Lanternmoth.vst3 into ~/.vst3 and runs the host check on the
# installed bundle. CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel
# compile jobs (default: one per processor).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh
jobs="$(lanternmoth_build_jobs)"

scripts/install-deps.sh

build="$root/build/release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNMOTH_BUILD_TESTS=OFF
cmake --build "$build" --target Lanternmoth_VST3 LanternmothHostCheck -j "$jobs"

bundle="$build/Lanternmoth_artefacts/Release/VST3/Lanternmoth.vst3"
target="$HOME/.vst3/Lanternmoth.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$target.new"
cp -R "$bundle" "$target.new"
rm -rf "$target"
mv "$target.new" "$target"
echo "Installed $target"

"$build/LanternmothHostCheck" "$target"
