#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"

#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Fixed notation with one decimal: 12.34 gives 12.3 and 5 gives 5.0.
QString Number(double value) {
  return QString::number(value, 'f', 1);
}

// Takes whatever container of numbers the result holds; 12.34 and 5 give "12.3 5.0".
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

// Unlike the text report, the JSON answer keeps these numbers unrounded.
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
  // Enumerations go out as their numeric values, so renumbering an enumerator would change the
  // JSON answer.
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
  const QByteArray hiddenText = a.value("--hidden-text").toLocal8Bit();

  // What one file gave: its measures, or why it gave none.
  struct TChecked {
    QString target;
    bool over = false; // the archived page would take the source's place
    QString error;
    TProcessResult result;
    TPageChecks checks;
    bool done = false;
  };
  const QStringList &files = a.positional;
  std::vector<TChecked> checked(size_t(files.size()));
  for (qsizetype i = 0; i < files.size(); ++i) {
    TChecked &c = checked[size_t(i)];
    const QString &file = files[i];
    c.target = engine.DoResize ? QDir(outDir).filePath(QFileInfo(file).completeBaseName() + ".jpg")
                               : QString();
    // Writing over the source would lose the original photograph.
    c.over = engine.DoResize && QFileInfo(c.target).exists() &&
             QFileInfo(c.target).canonicalFilePath() == QFileInfo(file).canonicalFilePath();
  }
  // The pages are measured on every processor this process may use, each as the image
  // processor of an import measures its own, and told in the order given.
  std::mutex guard;
  std::condition_variable finished;
  std::atomic<qsizetype> next{0};
  const auto work = [&] {
    const TImPro own = engine;
    for (qsizetype i; (i = next++) < files.size();) {
      TChecked &c = checked[size_t(i)];
      if (!c.over) {
        try {
          c.result = own.ProcessImage(files[i], c.target, hiddenText, ctx.keys);
          ApplyPageChecks(c.checks, c.result, TSizeRule::AtLeastMinWidth, own);
        } catch (const QuillonError &e) {
          c.error = e.message();
        } catch (const std::bad_alloc &) {
          c.error = QStringLiteral("%1: حافظه کافی نیست").arg(QDir::toNativeSeparators(files[i]));
        }
      }
      {
        const std::lock_guard lock(guard);
        c.done = true;
      }
      finished.notify_all();
    }
  };
  const int threadCount = int(std::min<qsizetype>(OsUtils::AllowedProcessorCount(), files.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back(work);

  QJsonArray images;
  int exitCode = 0;
  for (qsizetype i = 0; i < files.size(); ++i) {
    {
      std::unique_lock lock(guard);
      finished.wait(lock, [&] { return checked[size_t(i)].done; });
    }
    const TChecked &c = checked[size_t(i)];
    const QString &file = files[i];
    if (c.over) {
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
    if (!c.error.isEmpty()) {
      PrintError(c.error);
      images.append(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(file)},
                                {QStringLiteral("ok"), false},
                                {QStringLiteral("message"), c.error}});
      exitCode = 1;
    } else if (json) {
      QJsonObject image = ResultJson(file, c.result, c.checks);
      if (engine.DoResize)
        image[QStringLiteral("written")] = QDir::toNativeSeparators(c.target);
      images.append(image);
      continue;
    } else {
      PrintResult(file, c.result, c.checks);
      if (engine.DoResize)
        PrintLine(QStringLiteral("written: %1").arg(QDir::toNativeSeparators(c.target)));
    }
    if (!json)
      PrintLine(QString());
  }
  for (std::thread &t : threads)
    t.join();
  if (json)
    PrintJson(QJsonObject{{QStringLiteral("images"), images}});
  return exitCode;
}
