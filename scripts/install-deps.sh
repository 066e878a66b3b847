#!/usr/bin/env bash
# Installs the Debian packages the build (and, with "test", the tests) need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config patch juce-modules-source libcurl4-gnutls-dev)
if [[ "${1:-}" == "test" ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev lld python3 openssl libxtst-dev)
    # The fonts a warm-up test reads, and the desktop-settings tool the
    # framework runs, which the headless tests must see left alone.
    packages+=(fonts-dejavu-core libglib2.0-bin)
fi

# npm installs the display font (below); Debian's nodejs and npm when the
# machine has no npm of its own.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]} > 0)); then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi

    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The display font "Bangers" (SIL Open Font License), pinned by
# package-lock.json. Installed once; without a registry the build goes on
# without the font and the plug-in uses the framework's default face.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
font="node_modules/@expo-google-fonts/bangers/400Regular/Bangers_400Regular.ttf"
if [[ ! -f "$font" ]]; then
    if ! timeout 600 npm ci --no-audit --no-fund --fetch-retries=1 --fetch-timeout=60000; then
        echo "warning: could not install the display font from npm; building without it" >&2
    fi
fi
