#!/usr/bin/env bash
# Installs what is missing, builds the Debian package into build/package/ (or the
# folder given) with CPack, and beside it the package of its debugging symbols;
# then checks them with lintian (errors and warnings fail) when lintian is installed.
#   ./scripts/package.sh [OUT_DIR]
#   sudo apt install ./build/package/quillon_*.deb
# The packages are reproducible: the same commit gives the same bytes. Every time
# in them is SOURCE_DATE_EPOCH, the time of the last commit unless set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLON_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$build/package}" && cd "${1:-$build/package}" && pwd)"

"$root/scripts/install-deps.sh"
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH

"$root/scripts/build.sh"
# The package installs under /usr, and an installed copy recognises its tree by
# the prefix it was built for; a build folder configured otherwise is corrected.
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
fi

rm -f "$out"/quillon_*.deb "$out"/quillon-dbgsym_*.deb
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
deb="$(ls "$out"/quillon_*.deb)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/quillon"
dpkg-deb -R "$deb" "$stage"
version="$(dpkg-deb -f "$deb" Version)"
arch="$(dpkg-deb -f "$deb" Architecture)"

# The manual's PDF writer stamps the time of the build; it becomes the commit's,
# written in as many bytes, so that the file's offsets stay as they are.
manual="$stage/usr/share/quillon/notary_user_manual.pdf"
if [[ -f "$manual" ]]; then
  stamp="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S)"
  perl -0777 -pi -e "s{/CreationDate \\(D:\\d{14}Z\\)}{/CreationDate (D:${stamp}Z)}g" "$manual"
  (cd "$stage" && md5sum usr/share/quillon/notary_user_manual.pdf) >"$work/manual.md5"
  grep -v ' usr/share/quillon/notary_user_manual.pdf$' "$stage/DEBIAN/md5sums" >"$work/md5sums" || true
  cat "$work/manual.md5" >>"$work/md5sums"
  sort -k2 "$work/md5sums" >"$stage/DEBIAN/md5sums"
fi

# The debugging symbols of the three programs, kept by their build ID where gdb and
# debuginfod look for them, from the unstripped programs of the build.
dbg="$work/quillon-dbgsym"
ids=()
for program in usr/bin/quillon usr/bin/quillon-cli usr/libexec/quillon/Quillon_IP; do
  id="$(readelf -n "$stage/$program" | sed -n 's/^ *Build ID: *//p')"
  [[ -n "$id" ]] || { echo "$program has no build ID" >&2; exit 1; }
  built="$build/bin/$(basename "$program")"
  [[ "$(readelf -n "$built" | sed -n 's/^ *Build ID: *//p')" == "$id" ]] ||
    { echo "$built is not the program the package holds" >&2; exit 1; }
  target="$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  mkdir -p "$(dirname "$target")"
  objcopy --only-keep-debug --compress-debug-sections "$built" "$target"
  chmod 0644 "$target"
  ids+=("$id")
done
mkdir -p "$dbg/DEBIAN" "$dbg/usr/share/doc"
ln -s quillon "$dbg/usr/share/doc/quillon-dbgsym"
installed_size="$(du -sk --apparent-size "$dbg/usr" | cut -f1)"
cat >"$dbg/DEBIAN/control" <<EOF
Package: quillon-dbgsym
Source: quillon
Version: $version
Architecture: $arch
Maintainer: $(dpkg-deb -f "$deb" Maintainer)
Installed-Size: $installed_size
Depends: quillon (= $version)
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: ${ids[*]}
Description: debug symbols for quillon
EOF
(cd "$dbg" && find usr -type f -printf '%P\n' | sort | while read -r f; do md5sum "usr/$f"; done) \
  >"$dbg/DEBIAN/md5sums"

# Same bytes from the same commit: every time clamped to the commit's, the files in
# name order (dpkg-deb sorts them), owned by root.
for tree in "$stage" "$dbg"; do
  find "$tree" -newermt "@$SOURCE_DATE_EPOCH" -print0 |
    xargs -0r touch --no-dereference --date="@$SOURCE_DATE_EPOCH"
done
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
dbgdeb="$out/quillon-dbgsym_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$dbgdeb" >/dev/null

if command -v lintian >/dev/null; then
  lintian --fail-on warning "$deb"
  lintian --fail-on warning "$dbgdeb"
else
  echo "lintian is not installed; the packages were not checked" >&2
fi
echo "$deb"
echo "$dbgdeb"
