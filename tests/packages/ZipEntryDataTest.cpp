#include "packages/ZipEntryData.h"
#include "packages/TZipArchive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {
uint16_t U16(const QByteArray &b, qsizetype at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t U32(const QByteArray &b, qsizetype at) {
  return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16;
}

// The entry as it lies in the archive, found through its local header.
TRawZipEntry RawEntry(const QByteArray &archive, const QByteArray &name) {
  for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0;
       at = archive.indexOf("PK\x03\x04", at + 4)) {
    const uint16_t nameLength = U16(archive, at + 26), extra = U16(archive, at + 28);
    if (archive.mid(at + 30, nameLength) != name)
      continue;
    TRawZipEntry entry;
    entry.encrypted = U16(archive, at + 6) & 1;
    entry.deflated = U16(archive, at + 8) == 8;
    entry.crc = U32(archive, at + 14);
    entry.size = U32(archive, at + 22);
    entry.data = archive.mid(at + 30 + nameLength + extra, U32(archive, at + 18));
    return entry;
  }
  return {};
}
} // namespace

TEST(ZipEntryData, DecodesWhatLibzipWroteAndRefusesWhatDoesNotCheckOut) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.zip"));
  QByteArray page(300000, '\0');
  QRandomGenerator random(7);
  for (qsizetype i = 0; i < page.size(); ++i) // half noise, half runs: both deflate paths
    page[i] = char(i % 2 ? random.bounded(256) : (i / 1000) & 0xFF);
  const QByteArray password("Pk-0045N00123");
  {
    TZipArchive zip;
    ASSERT_TRUE(zip.Open(file, TZipArchive::Mode::Create, password));
    zip.AddData(QStringLiteral("0012300045N001.jpg"), page);
    zip.Close();
  }
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const TRawZipEntry raw = RawEntry(in.readAll(), "0012300045N001.jpg");
  ASSERT_TRUE(raw.encrypted);
  ASSERT_TRUE(raw.deflated);
  ASSERT_EQ(raw.size, page.size());

  struct Case {
    const char *what;
    QByteArray password;
    qsizetype flip; // byte of the stored data changed, -1 for none
    int64_t sizeChange;
    bool decoded;
  };
  const Case cases[] = {
      {"as written", password, -1, 0, true},
      {"wrong password", "Pk-0045N00124", -1, 0, false},
      {"no password", "", -1, 0, false},
      {"damaged data", password, raw.data.size() / 2, 0, false},
      {"size declared larger", password, -1, 1, false},
      {"size declared smaller", password, -1, -1, false},
  };
  for (const Case &c : cases) {
    TRawZipEntry entry = raw;
    if (c.flip >= 0)
      entry.data[c.flip] = char(entry.data[c.flip] ^ 0x10);
    entry.size += c.sizeChange;
    QByteArray out;
    EXPECT_EQ(DecodeZipEntry(entry, c.password, out), c.decoded) << c.what;
    if (c.decoded) {
      EXPECT_EQ(out, page) << c.what;
    }
  }

  // Reading through the archive gives the same data either way.
  TZipArchive zip;
  ASSERT_TRUE(zip.Open(file, TZipArchive::Mode::Read, password));
  EXPECT_EQ(zip.ReadEntry(0, 1 << 20), page);
}
