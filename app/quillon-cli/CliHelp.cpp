#include "CliHelp.h"

#include <QMap>

namespace {
struct THelp {
  const char *usage; // the command's lines of usage
  const char *text;  // what it does, its options, its exit status
};

QMap<QString, THelp> Helps() {
  return {
      {QStringLiteral("office"),
       {"  quillon-cli office list [--json]\n"
        "  quillon-cli office add --code C --nin N --person P --folder F --books K [--name NAME]",
        "فهرست دفترخانه ها را نشان می دهد یا دفترخانه ای تازه ثبت می کند.\n"
        "  --code      کد دفترخانه (حداکثر پنج رقم)\n"
        "  --nin       کد ملی سردفتر\n"
        "  --person    نام سردفتر\n"
        "  --folder    فولدر بایگانی دفترخانه\n"
        "  --books     تعداد دفاتری که باید اسکن شوند\n"
        "  --name      نام دفترخانه"}},
      {QStringLiteral("check-image"),
       {"  quillon-cli check-image [--text-position 0|1|2] [--out DIR] [--hidden-text TEXT] "
        "[--json] FILE...",
        "کیفیت تصویر هر صفحه را می سنجد و با --out تصویر بایگانی آن را می نویسد.\n"
        "  --text-position  طرف متن صفحه: 0، 1 یا 2\n"
        "  --out            فولدری که تصاویر بایگانی در آن نوشته می شوند\n"
        "  --hidden-text    متن پنهان شناسایی تصویر بایگانی\n"
        "  --json           پاسخ به صورت JSON"}},
      {QStringLiteral("backup"),
       {"  quillon-cli backup", "از بانک اطلاعات نسخه پشتیبان تهیه می کند (در DB_BACKUPS)."}},
      {QStringLiteral("stats"),
       {"  quillon-cli stats --office CODE [--json]",
        "آمار دفاتر یک دفترخانه: صفحات، ردیفهای افتاده، کیفیت و ارسال.\n"
        "  --office  کد دفترخانه\n"
        "  --json    پاسخ به صورت JSON"}},
      {QStringLiteral("import"),
       {"  quillon-cli import --office CODE --book NUMBER --type N|F|Z|A|O|E [--duplicate] "
        "--folder DIR\n"
        "         [--no-seal-page] [--double-sided] [--missed 2,3,...] [--text-position 0|1|2]\n"
        "         [--sort name|digits|date] [--leftover delete|overwrite] [--head-confirms] "
        "[--json]",
        "تصاویر یک دفتر را پردازش می کند و با تایید سردفتر ثبت می کند.\n"
        "  --office         کد دفترخانه\n"
        "  --book           شماره دفتر\n"
        "  --type           نوع دفتر: N، F، Z (دفتر جاری) یا A، O، E (دفتر خودرو)\n"
        "  --duplicate      دفتر تکراری (M)\n"
        "  --folder         فولدر تصاویر دفتر\n"
        "  --no-seal-page   تصویر اول صفحه مهر دادگستری نیست (ردیفها از 1 شروع می شوند)\n"
        "  --double-sided   هر تصویر دو صفحه دارد\n"
        "  --missed         ردیفهای افتاده، با ویرگول جدا شده\n"
        "  --text-position  طرف متن صفحه: 0، 1 یا 2\n"
        "  --sort           ترتیب صفحات: name (نام فایل، پیش فرض)، digits (رقمهای نام) یا date "
        "(تاریخ عکس)\n"
        "  --leftover       با فولدرهای باقیمانده دفتر چه شود: delete یا overwrite؛ بدون آن\n"
        "                   ورود رد می شود\n"
        "  --head-confirms  سردفتر ثبت را تایید می کند؛ بدون آن صفحات پردازش و خلاصه می شوند\n"
        "                   ولی ثبت نمی شوند و چیزی باقی نمی ماند\n"
        "  --json           پاسخ به صورت JSON"}},
      {QStringLiteral("export"),
       {"  quillon-cli export --office CODE (--all-unexported | --book 0045N ...) --to DIR "
        "--head-confirms [--overwrite]",
        "فایلهای ارسال دفاتر را می سازد.\n"
        "  --office          کد دفترخانه\n"
        "  --all-unexported  همه دفاتری که هنوز ارسال نشده اند\n"
        "  --book            دفتری با شماره، نوع و علامت تکرار (0045N)؛ بیش از یک بار، یا با\n"
        "                    چند نام پشت سر هم، برای چند دفتر\n"
        "  --to              فولدر فایلهای ارسال\n"
        "  --head-confirms   سردفتر ساخت فایلها را تایید می کند\n"
        "  --overwrite       فایل ارسالی که از قبل در فولدر هست جایگزین شود"}},
      {QStringLiteral("verify"),
       {"  quillon-cli verify DIR --office CODE [--deep] [--json] [--report-pdf FILE]\n"
        "         [--output FILE [--resume]] [--threads N] [--keys FILE]",
        "فایلهای ارسال یک فولدر را بررسی می کند و گزارش کنترل کیفیت را می دهد.\n"
        "  --office      کد دفترخانه\n"
        "  --deep        بررسی کامل: همه تصاویر تا آخرین بایت خوانده می شوند\n"
        "  --json        پاسخ به صورت JSON\n"
        "  --report-pdf  گزارش کنترل کیفیت در این فایل PDF نوشته شود\n"
        "  --output      برای هر فایل ارسال، همین که بررسی شد، یک سطر JSON در این فایل نوشته "
        "شود\n"
        "  --resume      فایلهای ارسالی که سطرشان در فایل --output هست و تغییر نکرده اند دوباره\n"
        "                بررسی نشوند\n"
        "  --threads     تعداد پردازنده ها برای بررسی کامل (پیش فرض: SLURM_CPUS_PER_TASK یا\n"
        "                پردازنده های مجاز فرایند)\n"
        "  --keys        فایل کلیدها (keys.ini) به جای فایل فولدر داده ها"}},
      {QStringLiteral("edit-packages"),
       {"  quillon-cli edit-packages DIR --code C --name NAME --person NAME --yes",
        "مشخصات دفترخانه را در فایلهای ارسال یک فولدر بازنویسی می کند.\n"
        "  --code    کد درست دفترخانه\n"
        "  --name    نام درست دفترخانه\n"
        "  --person  نام درست سردفتر\n"
        "  --yes     پاسخ مثبت به هر دو پرسش؛ بدون آن چیزی تغییر نمی کند"}},
      {QStringLiteral("paths"),
       {"  quillon-cli paths", "فولدر داده ها و فایلهایی را که برنامه به کار می برد نشان می دهد."}},
      {QStringLiteral("qc-merge"),
       {"  quillon-cli qc-merge [--report-pdf FILE] FILE...",
        "نتیجه چند بررسی (verify --json یا verify --output) را در یک خلاصه سازمانی جمع می کند:\n"
        "دفترخانه ها، دفاتر، فایلهای ارسال، صفحات و خطاها به تفکیک کد و دفترخانه، به صورت "
        "JSON.\n"
        "  --report-pdf  گزارش کنترل کیفیت همه فایلهای سالم در این فایل PDF نوشته شود"}},
      {QStringLiteral("audit"),
       {"  quillon-cli audit [--office CODE] [--book 0045N] [--record-missing] [--json]",
        "فایلهای بایگانی دفاتر ثبت شده را با مقادیری که هنگام ثبت نگه داشته شد می سنجد.\n"
        "  --office          کد دفترخانه\n"
        "  --book            فقط این دفتر (0045N)\n"
        "  --record-missing  مقادیر دفاتری که پیش از نگهداری آنها ثبت شده اند نوشته شوند\n"
        "  --json            پاسخ به صورت JSON"}},
      {QStringLiteral("history"),
       {"  quillon-cli history --office CODE [--book 0045N] [--json]",
        "رویدادهای دفاتر دفترخانه را، جدیدترین اول، با سر زنجیره تاریخچه آن نشان می دهد؛\n"
        "وقتی زنجیره سالم نباشد با کد 1 تمام می شود.\n"
        "  --office  کد دفترخانه\n"
        "  --book    فقط این دفتر (0045N)\n"
        "  --json    پاسخ به صورت JSON"}},
  };
}

const char kExitStatus[] = "وضعیت خروج:\n"
                           "  0  کار انجام شد و همه چیز درست بود\n"
                           "  1  یافته ها: فایل ارسال یا تصویر معیوب، یافته بازرسی، یا درخواستی که "
                           "رد شد\n"
                           "  2  فرمان یا گزینه ها نادرست اند\n"
                           "  3  خطای پیش بینی نشده\n"
                           "  4  کار انجام نشد: فولدر یا فایلی که نیست یا خوانده نمی شود، بانک "
                           "اطلاعاتی که باز نمی شود،\n"
                           "     گزارش یا فایلی که نوشته نمی شود";
} // namespace

QStringList CommandNames() {
  return Helps().keys();
}

QString CommandUsage(const QString &command) {
  const QMap<QString, THelp> helps = Helps();
  const auto it = helps.find(command);
  return it == helps.end() ? QString()
                           : QStringLiteral("روش استفاده:\n") + QString::fromUtf8(it->usage);
}

QString CommandHelp(const QString &command) {
  const QMap<QString, THelp> helps = Helps();
  const auto it = helps.find(command);
  if (it == helps.end())
    return {};
  return CommandUsage(command) + QStringLiteral("\n\n") + QString::fromUtf8(it->text) +
         QStringLiteral("\n\n") + QString::fromUtf8(kExitStatus);
}

QString GeneralHelp() {
  QString text = QStringLiteral("روش استفاده: quillon-cli COMMAND [ARGS]\n"
                                "       quillon-cli help COMMAND | COMMAND --help | --version\n\n"
                                "فرمانها:\n");
  for (const THelp &help : Helps())
    text += QString::fromUtf8(help.usage) + QLatin1Char('\n');
  text += QStringLiteral("\nراهنمای هر فرمان: quillon-cli COMMAND --help\n\n") +
          QString::fromUtf8(kExitStatus);
  return text;
}
