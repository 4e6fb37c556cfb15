#!/usr/bin/env bash
# Set-up, build and run in one go, on a fresh Debian machine as on a developer's.
#   ./dev.sh demo   install what is missing, build, and play the demo scene
#   ./dev.sh test   install what is missing, build (plain and sanitized) and run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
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

# KINEMORA_WERROR=ON in the environment turns warnings into errors (CI does); a first build
# with a newer compiler than ours should not stop on a new warning. Parallelism is Ninja's own
# unless CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say otherwise.
build() {
    cmake --preset "$1" -DKINEMORA_WERROR="${KINEMORA_WERROR:-OFF}" >/dev/null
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
*)
    echo "usage: ./dev.sh demo|test" >&2
    exit 2
    ;;
esac
