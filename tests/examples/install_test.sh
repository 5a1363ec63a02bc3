#!/bin/sh
# Installs the engine from its build tree into a temporary prefix (copying only; nothing of
# the engine is built again) and builds two programs against the installed copy: an
# example with CMake's find_package(vexlor), from the examples folder the install puts in
# share/doc/vexlor, and another with pkg-config. Each must use the installed library and
# run headless to its first picture.
#   install_test.sh BUILD_TREE SOURCE_TREE C++_COMPILER
set -eu
build=$1
source=$2
compiler=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefix="$dir/prefix"

cmake --install "$build" --prefix "$prefix" >"$dir/install.log" || { cat "$dir/install.log"; exit 1; }
for file in include/vexlor.h include/vexlor/core.h share/doc/vexlor/commands.md \
            share/doc/vexlor/examples/CMakeLists.txt; do
  [ -f "$prefix/$file" ] || { echo "install: $file is missing"; exit 1; }
done
pc=$(find "$prefix" -name vexlor.pc)
[ -n "$pc" ] || { echo "install: vexlor.pc is missing"; exit 1; }

# Runs a program headless for a second of the virtual clock and checks that it took the
# installed library and wrote its picture.
run() {
  program=$1
  ldd "$program" | grep -q "libvexlor.so.* => $prefix/" ||
    { echo "$program does not use the installed library:"; ldd "$program"; exit 1; }
  (cd "$(dirname "$program")" &&
   VEXLOR_VIDEO=headless VEXLOR_TERMINAL=off VEXLOR_CLOCK=virtual \
   VEXLOR_SCRIPT='1000 shot picture.png; 1000 quit' "./$(basename "$program")" </dev/null)
  [ -s "$(dirname "$program")/picture.png" ] || { echo "$program took no picture"; exit 1; }
}

# find_package, with the installed examples' own CMakeLists.txt.
cmake -S "$prefix/share/doc/vexlor/examples" -B "$dir/with-cmake" -G Ninja \
      -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLES=drawing \
      >"$dir/configure.log" || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/with-cmake" >"$dir/build.log" || { cat "$dir/build.log"; exit 1; }
run "$dir/with-cmake/drawing/drawing"
echo "find_package: built and ran drawing"

# pkg-config, by hand. The prefix is not where the loader looks, so the program carries it.
mkdir "$dir/with-pkg-config"
export PKG_CONFIG_PATH="$(dirname "$pc")"
"$compiler" -std=c++20 "$source/examples/vectors/vectors.cpp" -o "$dir/with-pkg-config/vectors" \
  $(pkg-config --cflags --libs vexlor) -Wl,-rpath,"$(pkg-config --variable=libdir vexlor)"
run "$dir/with-pkg-config/vectors"
echo "pkg-config: built and ran vectors"
