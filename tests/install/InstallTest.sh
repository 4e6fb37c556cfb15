#!/usr/bin/env bash
# The installed tree as a user gets it: installed, then moved elsewhere, it names neither the
# build folder nor its first place, the command plays the demo from it, and a program builds
# against it both through find_package(Kinemora) and through pkg-config, and runs.
# Usage: InstallTest.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
prefix=$work/moved

if grep -rl -e "$build" -e "$work/first" "$prefix"; then
    echo "FAIL: the files above name the build folder or the first prefix"
    exit 1
fi
for file in bin/kinemora lib/libkinemora-host.so lib/kinemora/libkinemora.so include/kinemora/host/CKContext.h \
    include/kinemora/math/MkVector.h lib/cmake/Kinemora/KinemoraConfig.cmake \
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
echo "installed tree works after a move"
