#!/usr/bin/env bash
# Set-up, build and run in one go, on a fresh Debian machine as on a developer's.
#   ./dev.sh demo   install what the demo needs, build the command and the module only, play the
#                   demo scene and write its replay page (build/demo.html)
#   ./dev.sh test   install what is missing (the glTF validator too, in build/npm), build
#                   everything (plain and sanitized), run every test
#   ./dev.sh fuzz [SECONDS]
#                   install what is missing, build the libFuzzer targets with clang under ASan +
#                   UBSan (build/fuzz) and run each for SECONDS (default 60) from the seed corpus
#   ./dev.sh docs   build, then write the example scenes' pictures and docs/behaviors.md again
set -euo pipefail
cd "$(dirname "$0")"

# What the demo needs (the command, the module and the replay page), then what only the tests,
# benchmarks and fuzzers need.
DEMO_PACKAGES=(g++ cmake ninja-build pkgconf nlohmann-json3-dev libpng-dev libstb-dev libassimp-dev libqhull-dev
               libplplot-dev plplot-driver-cairo libtinygltf-dev libjs-three)
PACKAGES=("${DEMO_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev libglm-dev clang libfuzzer-14-dev
          chromium python3-dev pybind11-dev python3-numpy python3-pytest python3-matplotlib)

# Installs those of the packages named (all of PACKAGES when none is) that are missing.
install_missing() {
    local missing=() package
    (($#)) || set -- "${PACKAGES[@]}"
    for package in "$@"; do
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

# The glTF validator the tests check every exported file with (tests/player/gltf/): the npm
# package, at a pinned version, in build/npm (never globally). Node.js and npm come with the
# machine; where they do not, from Debian.
GLTF_VALIDATOR=gltf-validator@2.0.0-dev.3.10
install_validator() {
    command -v npm >/dev/null 2>&1 || install_missing nodejs npm
    [ -f build/npm/node_modules/gltf-validator/package.json ] &&
        grep -q "\"version\": \"${GLTF_VALIDATOR#*@}\"" build/npm/node_modules/gltf-validator/package.json &&
        return 0
    echo "Installing $GLTF_VALIDATOR into build/npm"
    mkdir -p build/npm
    npm install --prefix build/npm --no-save --no-audit --no-fund --loglevel=error "$GLTF_VALIDATOR"
}

# KINEMORA_WERROR=ON in the environment turns warnings into errors (CI does); a first build
# with a newer compiler than ours should not stop on a new warning. Parallelism is Ninja's own
# unless CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say otherwise.
build() {
    cmake --preset "$1" -DKINEMORA_WERROR="${KINEMORA_WERROR:-OFF}" -DKINEMORA_TESTS=ON \
        -DKINEMORA_BENCH="$([ "$1" = asan ] && echo OFF || echo ON)" >/dev/null
    cmake --build --preset "$1"
}

# Runs one fuzz target for $2 seconds on its corpus (build/fuzz/corpus/$1, kept between runs and
# seeded from the files after $2), then prints what it reached. Crashes land in build/fuzz.
fuzz_target() {
    local name=$1 seconds=$2
    shift 2
    local corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    cp "$@" "$corpus"/
    echo "== fuzzing $name for $seconds s"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=fuzz/lsan.supp \
        "build/fuzz/bin/kinemora_${name}_fuzz" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=20 -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/"$name"- \
        ${KINEMORA_FUZZ_SEED:+-seed="$KINEMORA_FUZZ_SEED"} 2>&1 |
        grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|Done [0-9]+ runs|stat::(number_of_executed_units|peak_rss_mb)|==[0-9]+==ERROR|SUMMARY|.*Test unit written)' || true
    return "${PIPESTATUS[0]}"
}

# The model target's seeds: each test model with a first byte choosing its extension.
model_seeds() {
    local dir=build/fuzz/seeds/model file
    mkdir -p "$dir"
    for file in tests/data/*.obj scenes/models/*.obj fuzz/seeds/*.obj; do
        [ -f "$file" ] && { printf '\000'; cat "$file"; } >"$dir/$(basename "$file")"
    done
    for file in tests/data/*.gltf fuzz/seeds/*.gltf; do
        [ -f "$file" ] && { printf '\001'; cat "$file"; } >"$dir/$(basename "$file")"
    done
    for file in fuzz/seeds/*.ply; do
        [ -f "$file" ] && { printf '\003'; cat "$file"; } >"$dir/$(basename "$file")"
    done
    for file in fuzz/seeds/*.stl; do
        [ -f "$file" ] && { printf '\004'; cat "$file"; } >"$dir/$(basename "$file")"
    done
    echo "$dir"/*
}

case "${1:-}" in
demo)
    # Only the command and the module: the tests and benchmarks are left to ./dev.sh test.
    install_missing "${DEMO_PACKAGES[@]}"
    cmake --preset dev -DKINEMORA_WERROR="${KINEMORA_WERROR:-OFF}" -DKINEMORA_TESTS=OFF -DKINEMORA_BENCH=OFF >/dev/null
    cmake --build --preset dev --target kinemora_player kinemora
    ./build/dev/bin/kinemora play --html build/demo.html
    echo "Open $(pwd)/build/demo.html in a browser to watch the demo again, frame by frame."
    ;;
test)
    install_missing
    install_validator
    build dev
    ctest --preset dev
    build asan
    ctest --preset asan
    ;;
fuzz)
    install_missing
    seconds=${2:-60}
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINEMORA_SANITIZE=ON \
        -DKINEMORA_FUZZ=ON -DKINEMORA_TESTS=OFF -DKINEMORA_BENCH=OFF -DKINEMORA_WERROR=OFF >/dev/null
    cmake --build build/fuzz -j2 --target kinemora_scene_fuzz kinemora_model_fuzz
    # The scenes a user reads, and small ones of places, portals, occluders, animations and
    # curves together (fuzz/seeds/*.json), which mutate into those features' corners sooner.
    # They share one corpus folder, so their file names must differ.
    fuzz_target scene "$seconds" scenes/*.json scenes/examples/*/*.json fuzz/seeds/*.json
    # shellcheck disable=SC2046
    fuzz_target model "$seconds" $(model_seeds)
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
    # The README's pictures: the replay page (through headless Chromium, at a frame with an
    # object selected), a contact sheet, a map with paths and a plot.
    ./build/dev/bin/kinemora play --quiet --html build/docs-demo.html
    chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader --hide-scrollbars \
        --window-size=1280,760 --virtual-time-budget=8000 --screenshot=docs/replay.png \
        "file://$PWD/build/docs-demo.html#frame=120&select=Glider" 2>/dev/null
    ./build/dev/bin/kinemora play scenes/portals.json --quiet --snapshot docs/sheet.png@0,30,60,89 --sheet
    ./build/dev/bin/kinemora play --quiet --map docs/map-front.png --map-view front
    ./build/dev/bin/kinemora plot scenes/links.json --object Ball --object Camera \
        --value position.x --value position.z -o docs/plot.png
    echo "Wrote docs/behaviors.md, the README's pictures in docs/ and the pictures in scenes/examples/"
    ;;
*)
    echo "usage: ./dev.sh demo|test|fuzz [seconds]|docs" >&2
    exit 2
    ;;
esac
