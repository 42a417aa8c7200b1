#pragma once

#include <QFile>
#include <QString>

// Stands in for the image processor, leaving its arguments in "<range>.args" and its
// process id in "<range>.pid": the environment variable FAKE_IP_<range> chooses
// what range <range> does (its exchange files carry the run token, the fifth argument); by default
// its ".bin" comes back as its ".res". "mark" also sets the status of the range's first record to
// 2, so that a test sees the result. "onebyone" first writes the pages named in FAKE_IP_PAGES one
// at a time, each time waiting up to 3 seconds (less than the completion check's interval) for the
// test to create "seen-<page>", and logs "acked <page>" or "timeout <page>" in "<range>.log".
inline bool InstallFakeImageProcessor(const QString &folder) {
  static const char script[] = R"(#!/bin/sh
k="$1"; dir="$2"; run="$k${5:+-$5}"
echo "$@" > "$dir/$k.args"
echo $$ > "$dir/$k.pid"
eval "mode=\${FAKE_IP_$k:-copy}"
case "$mode" in
  sleep) exec sleep 30 ;;
  die) exit 3 ;;
  onebyone)
    for p in $FAKE_IP_PAGES; do
      : > "$dir/$p.part"; mv "$dir/$p.part" "$dir/$p"
      n=0
      while [ ! -e "$dir/seen-$p" ] && [ $n -lt 60 ]; do sleep 0.05; n=$((n+1)); done
      if [ -e "$dir/seen-$p" ]; then echo "acked $p"; else echo "timeout $p"; fi >> "$dir/$k.log"
    done ;;
  fail1) printf '1\tignored.png\tPNG file is corrupt\n' > "$dir/$run.err.tmp"; mv "$dir/$run.err.tmp" "$dir/$run.err" ;;
esac
cp "$dir/$run.bin" "$dir/$run.res.tmp" || exit 4
if [ "$mode" = mark ]; then
  printf '\002' | dd of="$dir/$run.res.tmp" bs=1 seek=596 conv=notrunc 2>/dev/null
fi
mv "$dir/$run.res.tmp" "$dir/$run.res"
)";
  QFile file(folder + QStringLiteral("/Quillon_IP"));
  if (!file.open(QIODevice::WriteOnly) || file.write(script) != qint64(sizeof script - 1))
    return false;
  file.close();
  return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
