#!/usr/bin/env bash
# The built user manual reads as Persian text: a search for a word finds it
# (letters, not their joined presentation forms), and nothing is printed
# beyond the page's margins (command examples wrap inside them).
#   ManualTextTest.sh MANUAL.pdf
set -euo pipefail
pdf=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -s $pdf ]] || fail "no manual at $pdf"
# Without the direction marks pdftotext puts around runs.
text=$(pdftotext "$pdf" - | perl -CSD -pe 's/[\x{202A}-\x{202E}]//g')
for word in "دفتر" "دفترخانه" "بررسی سلامت" "صفحات جا افتاده" "جابجایی این تصویر" \
  "پیش نمایش چاپ" "اطلاعات"; do
  grep -qF -- "$word" <<<"$text" || fail "the manual's text lacks «$word»"
done
joined=$(perl -CSD -ne 'print "$&\n" while /\S*[\x{FB50}-\x{FDFF}\x{FE70}-\x{FEFF}]\S*/g' <<<"$text")
[[ -z $joined ]] || fail "the manual's text holds joined letter forms: $(head -3 <<<"$joined" | tr '\n' ' ')"

# Words outside the text area (18 mm margins, some slack for italics and
# pictures' captions) ran off the page.
outside=$(pdftotext -bbox "$pdf" - | awk '
  /<page / { match($0, /width="[0-9.]+"/); width = substr($0, RSTART + 7, RLENGTH - 8) + 0 }
  /<word / {
    match($0, /xMin="[0-9.]+"/); xmin = substr($0, RSTART + 6, RLENGTH - 7) + 0
    match($0, /xMax="[0-9.]+"/); xmax = substr($0, RSTART + 6, RLENGTH - 7) + 0
    if (xmin < 40 || xmax > width - 40) { sub(/.*">/, ""); sub(/<\/word>.*/, ""); print }
  }')
[[ -z $outside ]] || fail "text beyond the margins: $(head -5 <<<"$outside" | tr '\n' ' ')"
echo "the manual reads back as text, within its margins"
