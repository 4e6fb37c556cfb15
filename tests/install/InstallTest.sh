#!/usr/bin/env bash
# The installed tree as a user gets it: installed, then moved elsewhere, it names neither the
# build folder nor its first place, the command plays the demo from it, and programs build
# against it both through find_package(Kinemora) and through pkg-config, and run: the host
# consumer, and the two examples of examples/, whose positions must be the command's trace's.
# With PYTHON, the Python tests run against the installed module with that interpreter.
# Usage: InstallTest.sh BUILD_DIR SOURCE_DIR WORK_DIR [PYTHON]
set -euo pipefail
build=$1 source=$2 work=$3 python=${4:-}
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
prefix=$work/moved

if grep -rl -e "$build" -e "$work/first" "$prefix"; then
    echo "FAIL: the files above name the build folder or the first prefix"
    exit 1
fi
for file in bin/kinemora lib/libkinemora-host.so lib/libkinemora-embed.so lib/kinemora/libkinemora.so \
    include/kinemora/host/CKContext.h include/kinemora/kinemora/Kinemora.h include/kinemora/math/MkVector.h lib/cmake/Kinemora/KinemoraConfig.cmake \
    lib/cmake/Kinemora/KinemoraConfigVersion.cmake lib/pkgconfig/kinemora.pc; do
    [ -e "$prefix/$file" ] || { echo "FAIL: $file is not installed"; exit 1; }
done
if [ -e "$prefix/include/kinemora/host/internal" ]; then
    echo "FAIL: the host's internal headers are installed"
    exit 1
fi

# The command finds its host library and the module from where it lies.
"$prefix/bin/kinemora" play --quiet --frames 3 --trace "$work/trace.jsonl"
[ "$(wc -l <"$work/trace.jsonl")" -eq 3 ] || { echo "FAIL: the installed command did not play 3 frames"; exit 1; }

# find_package(Kinemora)
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

# pkg-config
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
module=$(pkg-config --variable=module kinemora)
# shellcheck disable=SC2046 # the flags are words
c++ -o "$work/consumer-pc" "$source/tests/install/consumer/Consumer.cpp" $(pkg-config --cflags --libs kinemora) -ldl
LD_LIBRARY_PATH=$prefix/lib "$work/consumer-pc" "$module"

# The examples, each its own project through find_package(Kinemora).
for example in positions build-in-code; do
    cmake -S "$source/examples/$example" -B "$work/$example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/$example" >/dev/null
done
"$work/build-in-code/build-in-code" | tail -1
# The positions example prints what the trace gives for the same scene, to the float: an entity
# on a turned, unevenly scaled parent (Wheel) and one moved by behaviours (Cart).
same_positions() {
    local scene=$1 name=$2 printed=$3
    "$prefix/bin/kinemora" play "$scene" --quiet --trace "$work/positions.jsonl"
    "${python:-python3}" - "$work/positions.jsonl" "$name" "$printed" <<'PYTHON'
import json, struct, sys
trace, name, printed = sys.argv[1], sys.argv[2], sys.argv[3]
single = lambda x: struct.unpack("f", struct.pack("f", float(x)))[0]
expected = [[single(x) for x in json.loads(line)["objects"][name]["position"]] for line in open(trace)]
lines = [line.split() for line in open(printed)]
got = [[single(x) for x in fields[1:]] for fields in lines]
frames = [int(fields[0]) for fields in lines]
if not expected or got != expected or frames != list(range(len(expected))):
    sys.exit("FAIL: the positions example printed other positions for %s than the trace" % name)
PYTHON
}
for run in "scenes/demo.json Cart" "tests/data/turned-parent.json Wheel"; do
    read -r scene name <<<"$run"
    "$work/positions/positions" "$source/$scene" "$name" >"$work/positions.txt"
    same_positions "$source/$scene" "$name" "$work/positions.txt"
done
echo "the positions example prints the trace's positions"
# The same program built with pkg-config gives the same lines.
# shellcheck disable=SC2046 # the flags are words
c++ -o "$work/positions-pc" "$source/examples/positions/Positions.cpp" $(pkg-config --cflags --libs kinemora)
LD_LIBRARY_PATH=$prefix/lib "$work/positions-pc" "$source/scenes/demo.json" Cart >"$work/positions-pc.txt"
same_positions "$source/scenes/demo.json" Cart "$work/positions-pc.txt"

# The Python module from the moved tree, with the interpreter it was built for.
if [ -n "$python" ]; then
    ls "$prefix"/lib/python3/dist-packages/kinemora.*.so >/dev/null
    PYTHONPATH=$prefix/lib/python3/dist-packages KINEMORA_PYTHON_DIR=$prefix/lib/python3/dist-packages \
        KINEMORA_PLAYER=$prefix/bin/kinemora "$python" -m pytest -q -p no:cacheprovider "$source/tests/python"
fi
echo "installed tree works after a move"
