#pragma once

#include <QFile>
#include <QString>

// Stands in for the image processor: the environment variable FAKE_IP_<range> chooses
// what range <range> does (its exchange files carry the run token, the fifth argument); by default
// its ".bin" comes back as its ".res". "mark" also sets the status of the range's first record to
// 2, so that a test sees the result.
inline bool InstallFakeImageProcessor(const QString &folder) {
  static const char script[] = R"(#!/bin/sh
k="$1"; dir="$2"; run="$k${5:+-$5}"
echo "$@" > "$dir/$k.args"
eval "mode=\${FAKE_IP_$k:-copy}"
case "$mode" in
  sleep) exec sleep 30 ;;
  die) exit 3 ;;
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
