#!/usr/bin/env bash
# Builds the committed tree and runs the plain tests on Debian 13 (trixie) in a
# chroot made with debootstrap from the machine's own Debian mirror, then checks
# that a catalogue crosses between the two systems: written here, read and
# written there, read here again. Run as root, from a clone:
#   scripts/test-debian13.sh [CHROOT_DIR]        # default /var/tmp/quillon-trixie
# The chroot is made once and kept; later runs reuse it (and the packages ./test
# installed in it). QUILLON_SUITE picks another suite, QUILLON_MIRROR another mirror;
# QUILLON_PLAIN_ONLY=0 runs the sanitizer run and the fuzz targets there too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
chroot_dir="${1:-/var/tmp/quillon-trixie}"
suite="${QUILLON_SUITE:-trixie}"

if [[ "$(id -u)" != 0 ]]; then
  echo "debootstrap and chroot need root: run it as root" >&2
  exit 1
fi

# The first Debian archive the machine's apt is configured with (one-line lists
# and deb822 .sources alike), security archives left out.
machine_mirror() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local f
  for f in "${files[@]}"; do
    [[ -f "$f" ]] || continue
    grep -Eo '(URIs:[[:space:]]*|^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?)[a-z]+://[^[:space:]]+' "$f" |
      grep -Eo '[a-z]+://[^[:space:]]+' | grep -v -- '-security' | grep -E '/debian/?$' || true
  done | head -n 1
}
mirror="${QUILLON_MIRROR:-$(machine_mirror)}"
mirror="${mirror:-http://deb.debian.org/debian}"

if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi
if [[ ! -x "$chroot_dir/usr/bin/apt-get" ]]; then
  echo "Making a $suite chroot in $chroot_dir from $mirror"
  debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror"
fi
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
}
trap cleanup EXIT
for fs in proc sys dev dev/pts; do
  if ! mountpoint -q "$chroot_dir/$fs"; then
    mkdir -p "$chroot_dir/$fs"
    mount --bind "/$fs" "$chroot_dir/$fs"
    mounted+=("$chroot_dir/$fs")
  fi
done

# The committed tree, fresh each run, as a clone would have it.
src=/src/quillon
rm -rf "${chroot_dir:?}$src"
mkdir -p "$chroot_dir$src"
git -C "$root" archive HEAD | tar -x -C "$chroot_dir$src"
echo "Testing commit $(git -C "$root" rev-parse --short HEAD) on $suite"

in_chroot() {
  chroot "$chroot_dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    OMP_NUM_THREADS="${OMP_NUM_THREADS:-4}" "$@"
}
# nproc follows OMP_NUM_THREADS: the build and ctest take no more cores than that.
# QUILLON_PLAIN_ONLY=0 runs the whole of ./test there, the sanitizer run and the fuzz
# targets included; by default only the plain tests.
plain_only="${QUILLON_PLAIN_ONLY:-1}"
in_chroot bash -c "apt-get update -qq && cd $src && QUILLON_PLAIN_ONLY=$plain_only ./test"

# A catalogue crosses between the systems in both directions. Each program keeps
# its data beside itself when that folder is its user's, so a copy of the program
# in a folder of its own has a catalogue of its own.
host_cli="$root/build/bin/quillon-cli"
if [[ ! -x "$host_cli" ]]; then
  echo "No build here ($host_cli): the crossing of a catalogue was not checked" >&2
  exit 0
fi
here="$(mktemp -d)"
there=/tmp/quillon-crossing
rm -rf "${chroot_dir:?}$there" && mkdir -p "$chroot_dir$there"
cp "$host_cli" "$here/"
cp "$chroot_dir$src/build/bin/quillon-cli" "$chroot_dir$there/"
"$here/quillon-cli" office add --code 991 --nin 0012345679 --person "علی رضایی" \
  --folder /tmp/a991 --books 1 --name "دفترخانه اینجا" >/dev/null
cp "$here/notary_db.ldat" "$chroot_dir$there/"
in_chroot "$there/quillon-cli" office list | grep -q '^00991' || {
  echo "A catalogue of this system does not open on $suite" >&2
  exit 1
}
in_chroot "$there/quillon-cli" office add --code 992 --nin 0012345679 --person "علی رضایی" \
  --folder /tmp/a992 --books 1 --name "دفترخانه آنجا" >/dev/null
cp "$chroot_dir$there/notary_db.ldat" "$here/"
"$here/quillon-cli" office list | grep -q '^00992' || {
  echo "A catalogue written on $suite does not open here" >&2
  exit 1
}
rm -rf "$here"
echo "A catalogue crossed to $suite and back"
