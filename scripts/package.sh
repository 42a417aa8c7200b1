#!/usr/bin/env bash
# Builds the Debian package into build/package/ (or the folder given) with CPack,
# then checks it with lintian (errors and warnings fail) when lintian is installed.
#   ./scripts/package.sh [OUT_DIR]
#   sudo apt install ./build/package/quillon_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLON_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$build/package}" && cd "${1:-$build/package}" && pwd)"

"$root/scripts/build.sh"
# The package installs under /usr, and an installed copy recognises its tree by
# the prefix it was built for; a build folder configured otherwise is corrected.
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
fi

rm -f "$out"/quillon_*.deb
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
deb="$(ls "$out"/quillon_*.deb)"

if command -v lintian >/dev/null; then
  lintian --fail-on warning "$deb"
else
  echo "lintian is not installed; the package was not checked" >&2
fi
echo "$deb"
