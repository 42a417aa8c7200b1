#!/usr/bin/env bash
# The built user manual holds every picture it names, each taken of a window.
#   ManualPicturesTest.sh MANUAL.md MANUAL.pdf PICTURE_ROOT
set -euo pipefail
md=$1 pdf=$2 root=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -s $pdf ]] || fail "no manual at $pdf"
mapfile -t pictures < <(sed -nE 's/^[[:space:]]*!\[[^]]*\]\(([^)]+)\)[[:space:]]*$/\1/p' "$md")
((${#pictures[@]} >= 3)) || fail "the manual names only ${#pictures[@]} pictures"

sizes=()
for picture in "${pictures[@]}"; do
  file="$root/$picture"
  [[ -f $file ]] || fail "$picture was not taken (no $file)"
  info=$(file -b "$file")
  [[ $info =~ ^PNG\ image\ data,\ ([0-9]+)\ x\ ([0-9]+) ]] || fail "$picture is not a PNG: $info"
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  ((width >= 300 && height >= 150)) || fail "$picture is only ${width}x$height"
  # A window drawn as one flat colour compresses to almost nothing.
  bytes=$(stat -c %s "$file")
  ((bytes * 100 >= width * height)) || fail "$picture looks empty: $bytes bytes for ${width}x$height"
  sizes+=("${width}x$height")
done

# Every picture is in the PDF at its own size, and nothing was left out.
expected=$(printf '%s\n' "${sizes[@]}" | sort)
found=$(pdfimages -list "$pdf" | awk 'NR > 2 && $3 == "image" { print $4 "x" $5 }' | sort)
[[ $found == "$expected" ]] ||
  fail "the PDF's images differ from the manual's pictures; expected:
$expected
found:
$found"
echo "${#pictures[@]} pictures in the manual"
