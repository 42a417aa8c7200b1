#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"

#include "core/QuillonError.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

QString Number(double value) {
  return QString::number(value, 'f', 1);
}

QString Numbers(const auto &values) {
  QStringList texts;
  for (const double v : values)
    texts << Number(v);
  return texts.join(QLatin1Char(' '));
}

QString ColorName(TColorDepth depth) {
  switch (depth) {
  case cdBW: return QStringLiteral("سیاه و سفید");
  case cdGrayScale: return QStringLiteral("خاکستری");
  case cdColor: break;
  }
  return QStringLiteral("رنگی");
}

QString LightnessReason(double value, TLightStatus status) {
  switch (status) {
  case lsRed: return QStringLiteral("روشنایی %1 < 40: قرمز").arg(Number(value));
  case lsYellow: return QStringLiteral("روشنایی %1 < 60: زرد").arg(Number(value));
  case lsGreen: break;
  }
  return QStringLiteral("روشنایی %1 >= 60: سبز").arg(Number(value));
}

QString BlurReason(double value, TBlurStatus status) {
  switch (status) {
  case bsRed: return QStringLiteral("وضوح %1 < 100: قرمز").arg(Number(value));
  case bsYellow: return QStringLiteral("وضوح %1 < 200: زرد").arg(Number(value));
  case bsGreen: break;
  }
  return QStringLiteral("وضوح %1 >= 200: سبز").arg(Number(value));
}

void PrintResult(const QString &file, const TProcessResult &r, const TPageChecks &checks) {
  PrintLine(QStringLiteral("file: %1").arg(QDir::toNativeSeparators(file)));
  PrintLine(QStringLiteral("WID: %1").arg(r.WID));
  PrintLine(QStringLiteral("HEI: %1").arg(r.HEI));
  PrintLine(
      QStringLiteral("ColorDepth: %1 (%2)").arg(int(r.ColorDepth)).arg(ColorName(r.ColorDepth)));
  PrintLine(QStringLiteral("dpiEstimation: %1").arg(QString::number(r.dpiEstimation, 'f', 2)));
  PrintLine(QStringLiteral("l_val: %1").arg(Numbers(r.l_val)));
  PrintLine(QStringLiteral("b_val: %1").arg(Numbers(r.b_val)));
  PrintLine(QStringLiteral("avgLightness: %1").arg(Number(r.avgLightness)));
  PrintLine(QStringLiteral("avgBluriness: %1").arg(Number(r.avgBluriness)));
  PrintLine(QStringLiteral("save_size: %1").arg(r.save_zise));
  PrintLine(QStringLiteral("cropDone: %1").arg(r.cropDone ? "true" : "false"));
  PrintLine(QStringLiteral("OriginalDateTime: %1").arg(QString::fromLatin1(r.OriginalDateTime)));
  PrintLine(QStringLiteral("Device: %1").arg(QString::fromLatin1(r.Device)));
  PrintLine(checks.sizeIsOk ? QStringLiteral("عرض %1 >= %2: مناسب").arg(r.WID).arg(MinPageWidth)
                            : QStringLiteral("عرض %1 < %2: نامناسب").arg(r.WID).arg(MinPageWidth));
  PrintLine(QStringLiteral("رنگ %1: %2")
                .arg(ColorName(r.ColorDepth),
                     checks.colorIsOk ? QStringLiteral("مناسب") : QStringLiteral("نامناسب")));
  PrintLine(LightnessReason(r.avgLightness, checks.lightStatus));
  PrintLine(BlurReason(r.avgBluriness, checks.blurStatus));
  const QString words[] = {QString(), QStringLiteral("خوب"), QStringLiteral("قابل قبول"),
                           QStringLiteral("نامناسب")};
  PrintLine(QStringLiteral("وضعیت کیفیت: %1 (%2)").arg(checks.status).arg(words[checks.status]));
}

QJsonArray JsonNumbers(const auto &values) {
  QJsonArray array;
  for (const double v : values)
    array.append(v);
  return array;
}

QJsonObject ResultJson(const QString &file, const TProcessResult &r, const TPageChecks &checks) {
  QJsonObject object;
  object[QStringLiteral("file")] = QDir::toNativeSeparators(file);
  object[QStringLiteral("ok")] = true;
  object[QStringLiteral("width")] = r.WID;
  object[QStringLiteral("height")] = r.HEI;
  object[QStringLiteral("color_depth")] = int(r.ColorDepth);
  object[QStringLiteral("dpi_estimation")] = r.dpiEstimation;
  object[QStringLiteral("l_val")] = JsonNumbers(r.l_val);
  object[QStringLiteral("b_val")] = JsonNumbers(r.b_val);
  object[QStringLiteral("avg_lightness")] = r.avgLightness;
  object[QStringLiteral("avg_bluriness")] = r.avgBluriness;
  object[QStringLiteral("save_size")] = qint64(r.save_zise);
  object[QStringLiteral("crop_done")] = r.cropDone;
  object[QStringLiteral("original_date_time")] = QString::fromLatin1(r.OriginalDateTime);
  object[QStringLiteral("device")] = QString::fromLatin1(r.Device);
  object[QStringLiteral("size_ok")] = checks.sizeIsOk;
  object[QStringLiteral("color_ok")] = checks.colorIsOk;
  object[QStringLiteral("light_status")] = int(checks.lightStatus);
  object[QStringLiteral("blur_status")] = int(checks.blurStatus);
  object[QStringLiteral("quality_status")] = checks.status;
  return object;
}
} // namespace

int RunCheckImage(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--text-position", "--out", "--hidden-text"}, {"--json"});
  QString usage = a.error;
  bool positionOk = true;
  const int textPosition =
      a.has("--text-position") ? a.value("--text-position").toInt(&positionOk) : 0;
  if (usage.isEmpty() && (!positionOk || textPosition < 0 || textPosition > 2))
    usage = QStringLiteral("--text-position یکی از 0، 1 یا 2 را می گیرد");
  if (usage.isEmpty() && a.positional.isEmpty())
    usage = QStringLiteral("فایل تصویری داده نشده است");
  const QString outDir = a.value("--out");
  if (usage.isEmpty() && a.has("--out") && !QFileInfo(outDir).isDir())
    return Fail(ctx, kExitCouldNotRun,
                QStringLiteral("فولدر %1 وجود ندارد").arg(QDir::toNativeSeparators(outDir)));
  if (!usage.isEmpty())
    return UsageFailure(ctx, "check-image", usage);

  TImPro engine;
  engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
  engine.AutoCrop = engine.AutoRotate = true;
  engine.DoResize = a.has("--out");
  engine.textPosition = textPosition;
  engine.pageMemoryBudget = ctx.pageMemoryBudget;
  const bool json = a.has("--json");
  QJsonArray images;
  int exitCode = 0;
  for (const QString &file : a.positional) {
    const QString target = engine.DoResize
                               ? QDir(outDir).filePath(QFileInfo(file).completeBaseName() + ".jpg")
                               : QString();
    // Writing over the source would lose the original photograph.
    if (engine.DoResize && QFileInfo(target).exists() &&
        QFileInfo(target).canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
      PrintError(QStringLiteral("%1: تصویر بایگانی جای تصویر اصلی را می گیرد؛ فولدر دیگری به "
                                "--out بدهید")
                     .arg(QDir::toNativeSeparators(file)));
      images.append(QJsonObject{
          {QStringLiteral("file"), QDir::toNativeSeparators(file)},
          {QStringLiteral("ok"), false},
          {QStringLiteral("message"), QStringLiteral("تصویر بایگانی جای تصویر اصلی را می گیرد")}});
      exitCode = 1;
      continue;
    }
    try {
      const TProcessResult r =
          engine.ProcessImage(file, target, a.value("--hidden-text").toLocal8Bit(), ctx.keys);
      TPageChecks checks;
      ApplyPageChecks(checks, r, TSizeRule::AtLeastMinWidth, engine);
      if (json) {
        QJsonObject image = ResultJson(file, r, checks);
        if (engine.DoResize)
          image[QStringLiteral("written")] = QDir::toNativeSeparators(target);
        images.append(image);
        continue;
      }
      PrintResult(file, r, checks);
      if (engine.DoResize)
        PrintLine(QStringLiteral("written: %1").arg(QDir::toNativeSeparators(target)));
    } catch (const QuillonError &e) {
      PrintError(e.message());
      images.append(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(file)},
                                {QStringLiteral("ok"), false},
                                {QStringLiteral("message"), e.message()}});
      exitCode = 1;
    }
    if (!json)
      PrintLine(QString());
  }
  if (json)
    PrintJson(QJsonObject{{QStringLiteral("images"), images}});
  return exitCode;
}
