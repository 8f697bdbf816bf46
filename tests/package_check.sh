#!/bin/sh
# Builds the Debian package from the build tree, in a folder of its own, and
# has lintian check it: no error and no warning.
#   package_check.sh CPACK LINTIAN BUILD_DIR
set -eu
cpack=$1 lintian=$2 out=$3/package-check
rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$3/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
"$lintian" --fail-on error,warning --info "$out"/*.deb
