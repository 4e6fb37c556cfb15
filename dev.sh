#!/usr/bin/env bash
# Set-up, build and run in one go, on a fresh Debian machine as on a developer's.
#   ./dev.sh demo   install what is missing, build, and play the demo scene
#   ./dev.sh test   install what is missing, build (plain and sanitized) and run every test
#   ./dev.sh docs   build, then write the example scenes' pictures and docs/behaviors.md again
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
          nlohmann-json3-dev libpng-dev libstb-dev libassimp-dev libqhull-dev)

install_missing() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

case "${1:-}" in
demo)
    install_missing
    build dev
    ./build/dev/bin/kinemora play
    ;;
test)
    install_missing
    build dev
    ctest --preset dev
    build asan
    ctest --preset asan
    ;;
docs)
    # After a change to a behaviour, its text or an example: the pictures and the reference
    # that the tests compare with what the build writes.
    install_missing
    build dev
    for scene in scenes/examples/*/*.json; do
        ./build/dev/bin/kinemora play "$scene" --quiet --snapshot "${scene%.json}.png"
    done
    ./build/dev/bin/kinemora info --markdown >docs/behaviors.md.new
    mv docs/behaviors.md.new docs/behaviors.md
    echo "Wrote docs/behaviors.md and the pictures in scenes/examples/"
    ;;
*)
    echo "usage: ./dev.sh demo|test|docs" >&2
    exit 2
    ;;
esac
