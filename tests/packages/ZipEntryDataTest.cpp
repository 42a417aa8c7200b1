/*
 * Checks zip entry decoding by building encrypted archives with TZipArchive, cutting raw entries
 * out of the file bytes with RawEntry, and comparing the decoded data with the pages that went in.
 * The first test decodes one entry at a time, with altered passwords, data and sizes. The second
 * decrypts several entries in one call, then damages one on disk and compares batch reading with
 * single reading. Archives must be closed before their bytes are read back.
 */
#include "packages/ZipEntryData.h"
#include "core/QuillonError.h"
#include "packages/TZipArchive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {
// Little-endian, so bytes 34 12 give 0x1234. The casts to uint8_t matter where char is signed: a
// low byte of 0x80 would otherwise extend its sign over the high byte. Both at and at + 1 must lie
// inside b.
uint16_t U16(const QByteArray &b, qsizetype at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t U32(const QByteArray &b, qsizetype at) {
  return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16;
}

// The entry as it lies in the archive, found through its local header.
TRawZipEntry RawEntry(const QByteArray &archive, const QByteArray &name) {
  // The signature can also turn up by chance inside stored data, so a hit counts only when the
  // name after it matches. The search resumes 4 bytes on, past the signature just seen.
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
    // The data starts after the 30 fixed bytes, the name and the extra field. Its length is the
    // stored size at offset 18, not the unpacked size at 22.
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
  // The fixed seed makes the page the same on every run.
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
  // Without encryption and compression the cases below would not exercise both stages.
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
    // Each case alters its own copy, so a change does not leak into the next one.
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

// Entries decrypted side by side come out as each one alone, whatever their sizes; an
// entry that does not check out is read through the library, which says why.
TEST(ZipEntryData, EntriesReadSideBySideAsEachAlone) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("b.zip"));
  const QByteArray password("Pk-0046N00123");
  QRandomGenerator random(11);
  QVector<QByteArray> pages;
  // Unequal lengths, with an empty and a one-byte page among them, make the entries end at
  // different points when decrypted together.
  for (const int size : {300000, 0, 1, 70001, 5000}) {
    QByteArray page(size, '\0');
    for (qsizetype i = 0; i < page.size(); ++i)
      page[i] = char(i % 3 ? random.bounded(256) : i & 0xFF);
    pages.append(page);
  }
  {
    TZipArchive zip;
    ASSERT_TRUE(zip.Open(file, TZipArchive::Mode::Create, password));
    for (int i = 0; i < pages.size(); ++i)
      zip.AddData(QStringLiteral("page%1.jpg").arg(i), pages[i]);
    zip.Close();
  }
  QFile damaged(file);
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  QByteArray bytes = damaged.readAll();
  // Four of them decrypted together, in place, then each inflated.
  TRawZipEntry raw[4] = {RawEntry(bytes, "page0.jpg"), RawEntry(bytes, "page1.jpg"),
                         RawEntry(bytes, "page2.jpg"), RawEntry(bytes, "page4.jpg")};
  TRawZipEntry *const together[] = {&raw[0], &raw[1], &raw[2], &raw[3]};
  DecryptZipEntries(together, 4, password);
  // Entry 3 is left out here because it is damaged later, so raw[3] holds page 4.
  const int pageOf[] = {0, 1, 2, 4};
  for (int i = 0; i < 4; ++i) {
    QByteArray out;
    EXPECT_TRUE(InflateZipEntry(raw[i], out)) << pageOf[i];
    EXPECT_EQ(out, pages[pageOf[i]]) << pageOf[i];
  }

  // The stored data of the fourth entry damaged halfway.
  const TRawZipEntry fourth = RawEntry(bytes, "page3.jpg");
  const qsizetype at = bytes.indexOf(fourth.data) + fourth.data.size() / 2;
  bytes[at] = char(bytes[at] ^ 0x10);
  // readAll left the position at the end; without the seek the bytes would be appended instead of
  // overwriting the archive.
  damaged.seek(0);
  damaged.write(bytes);
  damaged.close();

  TZipArchive zip;
  ASSERT_TRUE(zip.Open(file, TZipArchive::Mode::Read, password));
  QString thrown;
  try {
    zip.ReadEntry(3, 1 << 20);
  } catch (const QuillonError &e) {
    thrown = e.message();
  }
  // Empty also when nothing was thrown, which would leave no message to compare with below.
  ASSERT_FALSE(thrown.isEmpty());
  for (const std::vector<int> &indexes : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{4, 0}}) {
    std::vector<int> seen;
    zip.ReadEntries(indexes, 1 << 20, [&](int k, const QByteArray &data, const QString &error) {
      // k is the position in the list, not the entry number: for {4, 0}, k = 0 is entry 4.
      const int index = indexes[size_t(k)];
      seen.push_back(index);
      if (index == 3) {
        EXPECT_EQ(error, thrown);
      } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(data, pages[index]) << index;
      }
    });
    // Equality shows one callback per requested entry, in the order asked, even after a damaged
    // one.
    EXPECT_EQ(seen, indexes);
  }
}
