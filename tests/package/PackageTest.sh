#!/usr/bin/env bash
# Builds the Debian package from a finished build folder, checks what it holds,
# unpacks it into a temporary root and runs the unpacked command line tool there
# with a temporary home: an installed copy must keep its catalogue in the user's
# data folder, not beside the executable.
#   PackageTest.sh BUILD_DIR PREFIX BINDIR PRIVATE_BINDIR HARDENED
# HARDENED is ON when the build carries Debian's hardening flags (the sanitizer
# build does not: its run-time library does the checking there).
set -euo pipefail
build="$1" prefix="$2" bindir="$3" privatebindir="$4" hardened="${5:-ON}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/out/quillon_*.deb)"

contents="$(dpkg-deb -c "$deb")"
for file in "$prefix/$bindir/quillon" "$prefix/$bindir/quillon-cli" \
  "$prefix/$privatebindir/Quillon_IP" \
  "$prefix/share/applications/org.quillon.Quillon.desktop" \
  "$prefix/share/icons/hicolor/scalable/apps/org.quillon.Quillon.svg" \
  "$prefix/share/icons/hicolor/48x48/apps/org.quillon.Quillon.png" \
  "$prefix/share/metainfo/org.quillon.Quillon.metainfo.xml" \
  "$prefix/share/doc/quillon/copyright" \
  "$prefix/share/man/man1/quillon.1.gz" "$prefix/share/man/man1/quillon-cli.1.gz" \
  "$prefix/share/bash-completion/completions/quillon-cli"; do
  grep -q " \.$file\$" <<<"$contents" || fail "the package lacks $file"
done
if [[ -f "$build/bin/notary_user_manual.pdf" ]]; then
  grep -q " \.$prefix/share/quillon/notary_user_manual.pdf\$" <<<"$contents" ||
    fail "the build has the user manual, the package lacks it"
fi
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6core6' <<<"$depends" || fail "Depends lacks the Qt libraries: $depends"
# A clean system installs no Recommends with --no-install-recommends, yet the
# interface is Persian only: Qt's own dialogs need their Persian texts.
grep -qw 'qt6-translations-l10n' <<<"$depends" || fail "Depends lacks qt6-translations-l10n: $depends"
# The faces the program asks for, and xdg-open for the manual, which the help
# button opens with whatever views PDF files.
recommends="$(dpkg-deb -f "$deb" Recommends)"
for package in fonts-noto-core xdg-utils; do
  grep -qw "$package" <<<"$recommends" || fail "Recommends lacks $package: $recommends"
done
! grep -qw 'fonts-farsiweb' <<<"$recommends" || fail "Recommends a font the program never uses"
grep -qw 'pdf-viewer' <<<"$(dpkg-deb -f "$deb" Suggests)" || fail "Suggests no PDF viewer"

lintian --fail-on warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
# Debian's hardening: relocations bound at start, and checked C library calls
# (lintian judges those one call at a time; the window makes some for sure).
if [[ "$hardened" == ON ]]; then
  for program in "$prefix/$bindir/quillon" "$prefix/$bindir/quillon-cli" "$prefix/$privatebindir/Quillon_IP"; do
    grep -q 'BIND_NOW' <<<"$(readelf -d "$root$program")" || fail "$program is not linked with -z now"
  done
  grep -q '__[a-z_]*_chk' <<<"$(nm -D --undefined-only "$root$prefix/$bindir/quillon")" ||
    fail "quillon calls no fortified C library function: built without _FORTIFY_SOURCE?"
fi
home="$work/home"
mkdir -p "$home"
cli="$root$prefix/$bindir/quillon-cli"
run() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$cli" "$@"; }

run office add --code 123 --nin 0012345679 --person "علی رضایی" --folder "$work/archive" \
  --books 12 --name "دفترخانه یک" >"$work/add.out" || fail "office add"
[[ "$(cat "$work/add.out")" == "00123" ]] || fail "office add printed $(cat "$work/add.out")"
list="$(run office list)" || fail "office list"
grep -q $'^00123\tدفترخانه یک\t0012345679\tعلی رضایی\t12\t' <<<"$list" ||
  fail "office list does not show the office: $list"

data="$home/.local/share/Quillon"
[[ -f "$data/notary_db.ldat" ]] || fail "no catalogue in $data"
[[ ! -e "$root$prefix/$bindir/notary_db.ldat" ]] || fail "catalogue written beside the executable"
# Another account on the computer must not read the catalogue.
[[ "$(stat -c %a "$data")" == 700 ]] || fail "the data folder is $(stat -c %a "$data")"
[[ "$(stat -c %a "$data/notary_db.ldat")" == 600 ]] ||
  fail "the catalogue is $(stat -c %a "$data/notary_db.ldat")"
# The completion knows the commands and a command's options.
completion="$root$prefix/share/bash-completion/completions/quillon-cli"
words="$(bash -c "source '$completion'; COMP_WORDS=(quillon-cli ver); COMP_CWORD=1; _quillon_cli
  echo \"\${COMPREPLY[*]}\"; COMP_WORDS=(quillon-cli verify --de); COMP_CWORD=2; _quillon_cli
  echo \"\${COMPREPLY[*]}\"")"
[[ "$words" == $'verify\n--deep' ]] || fail "completion offers: $words"
paths="$(run paths)"
grep -qx "data: $data/" <<<"$paths" || fail "paths: $paths"
grep -qx "image processor: $root$prefix/$privatebindir/Quillon_IP" <<<"$paths" || fail "paths: $paths"
echo "package $(basename "$deb"): contents, unpacked office add and list in $data"
