#include "packages/TPackageZipWriter.h"

#include "core/FileHelper.h"
#include "core/FileWriting.h"
#include "core/QuillonError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include "packages/PkwareLane.h"
#include <libdeflate.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kEncryptionHeader = 12;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFFu;

QString FileText(const QString &fileName) {
  return QChar(0x2066) + QDir::toNativeSeparators(fileName) + QChar(0x2069);
}

// Little-endian fields of the zip records.
class TRecord {
public:
  TRecord &U16(uint32_t v) {
    m_bytes.append(char(v & 0xFF));
    m_bytes.append(char((v >> 8) & 0xFF));
    return *this;
  }
  TRecord &U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TRecord &U64(uint64_t v) { return U32(uint32_t(v & kMax32)).U32(uint32_t(v >> 32)); }
  TRecord &Bytes(const QByteArray &bytes) {
    m_bytes.append(bytes);
    return *this;
  }
  const QByteArray &bytes() const { return m_bytes; }

private:
  QByteArray m_bytes;
};

// The next count bytes of N lanes, a byte of each in turn: every step of the cipher
// waits on the one before, so one entry alone keeps the processor mostly waiting,
// while the steps of two entries do not wait on each other.
template <int N> void EncryptSideBySide(TPkwareLane *lanes, qsizetype count) {
  const z_crc_t *table = get_crc_table();
  for (qsizetype i = 0; i < count; ++i)
    for (int j = 0; j < N; ++j) {
      TPkwareLane &lane = lanes[j];
      const uint32_t t = (lane.k2 | 2) & 0xFFFF;
      const uint8_t plain = lane.data[i];
      lane.data[i] = uint8_t(plain ^ uint8_t((t * (t ^ 1)) >> 8));
      UpdateKeys(lane, table, plain);
    }
  for (int j = 0; j < N; ++j) {
    lanes[j].data += count;
    lanes[j].left -= count;
  }
}

// Encrypts two entries' data (the second may be empty) side by side.
void EncryptPair(TPkwareLane first, TPkwareLane second) {
  if (first.left < second.left)
    std::swap(first, second);
  TPkwareLane lanes[2] = {first, second};
  EncryptSideBySide<2>(lanes, lanes[1].left);
  EncryptSideBySide<1>(lanes, lanes[0].left);
}

// One entry made ready to be written: its stored bytes (encryption header, then the
// encrypted deflate stream) and what the records say of it.
struct TPreparedEntry {
  QByteArray name;
  QByteArray stored;
  uint32_t crc = 0;
  uint64_t size = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  QString error; // why it could not be made; then nothing else holds
  bool ready = false;
};

void DosTime(const QDateTime &modified, TPreparedEntry &entry) {
  QDateTime t = modified.toLocalTime();
  if (!t.isValid() || t.date().year() < 1980)
    t = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
  if (t.date().year() > 2107)
    t = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
  entry.dosTime = uint16_t(t.time().hour() << 11 | t.time().minute() << 5 | t.time().second() / 2);
  entry.dosDate = uint16_t((t.date().year() - 1980) << 9 | t.date().month() << 5 | t.date().day());
}

// libdeflate's level 1 makes the same kind of stream as zlib's, several times faster on
// the JPEG data of pages, which barely compress.
bool Deflate(libdeflate_compressor *compressor, const QByteArray &plain, QByteArray &out,
             qsizetype offset) {
  const size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(plain.size()));
  out.resize(offset + qsizetype(bound));
  const size_t written = libdeflate_deflate_compress(
      compressor, plain.constData(), size_t(plain.size()), out.data() + offset, bound);
  out.resize(offset + qsizetype(written));
  return written > 0;
}

// Reads, checks and deflates one entry, and puts its encryption header before it.
void Prepare(libdeflate_compressor *compressor, const QString &source, TPreparedEntry &entry) {
  QFile file(source);
  QString reason;
  if (!OpenRegularFile(file, &reason)) {
    entry.error = reason;
    return;
  }
  const QByteArray plain = file.readAll();
  if (file.error() != QFileDevice::NoError || plain.size() != file.size()) {
    entry.error =
        QStringLiteral("فایل %1 خوانده نشد (%2)").arg(FileText(source), file.errorString());
    return;
  }
  entry.name = QFileInfo(source).fileName().toLatin1();
  DosTime(QFileInfo(source).lastModified(), entry);
  entry.size = uint64_t(plain.size());
  entry.crc = libdeflate_crc32(0, plain.constData(), size_t(plain.size()));
  if (!Deflate(compressor, plain, entry.stored, kEncryptionHeader)) {
    entry.error = QStringLiteral("فشرده سازی فایل %1 انجام نشد").arg(FileText(source));
    return;
  }
  // Eleven random bytes and the CRC's high byte, by which a reader checks the password.
  auto *header = reinterpret_cast<uint8_t *>(entry.stored.data());
  QRandomGenerator::system()->generate(header, header + kEncryptionHeader - 1);
  header[kEncryptionHeader - 1] = uint8_t(entry.crc >> 24);
}

// The cipher's lane over an entry's stored bytes; nothing to do for a failed entry.
TPkwareLane LaneOf(TPreparedEntry &entry, const TPkwareLane &keyed) {
  TPkwareLane lane = keyed;
  if (entry.error.isEmpty()) {
    lane.data = reinterpret_cast<uint8_t *>(entry.stored.data());
    lane.left = entry.stored.size();
  }
  return lane;
}

// The bytes already written, for the offsets of the records.
class TArchiveFile {
public:
  explicit TArchiveFile(const QString &fileName) : m_file(fileName) {}
  void Open() {
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
      Fail();
  }
  void Write(const QByteArray &bytes) {
    if (!WriteAll(m_file, bytes.constData(), bytes.size()))
      Fail();
    m_offset += uint64_t(bytes.size());
  }
  void Close() {
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
      Fail();
  }
  uint64_t offset() const { return m_offset; }

private:
  [[noreturn]] void Fail() {
    throw QuillonError(QStringLiteral("فایل %1 نوشته نمی شود (%2)")
                           .arg(FileText(m_file.fileName()), m_file.errorString()));
  }
  QFile m_file;
  uint64_t m_offset = 0;
};

// What the central directory says of an entry written.
struct TWrittenEntry {
  QByteArray name;
  uint32_t crc;
  uint64_t stored;
  uint64_t size;
  uint64_t offset;
  uint16_t dosTime;
  uint16_t dosDate;
};

constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kFastDeflate = 0x0004;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kMadeByUnix = 0x0300;
constexpr uint16_t kVersion20 = 20;
constexpr uint16_t kVersion45 = 45; // ZIP64

void WriteLocal(TArchiveFile &file, const TPreparedEntry &entry,
                std::vector<TWrittenEntry> &written) {
  const uint64_t stored = uint64_t(entry.stored.size());
  const bool zip64 = stored >= kMax32 || entry.size >= kMax32;
  TRecord record;
  record.U32(0x04034b50)
      .U16(zip64 ? kVersion45 : kVersion20)
      .U16(kEncrypted | kFastDeflate)
      .U16(kMethodDeflate)
      .U16(entry.dosTime)
      .U16(entry.dosDate)
      .U32(entry.crc)
      .U32(zip64 ? kMax32 : uint32_t(stored))
      .U32(zip64 ? kMax32 : uint32_t(entry.size))
      .U16(uint16_t(entry.name.size()))
      .U16(zip64 ? 20 : 0)
      .Bytes(entry.name);
  if (zip64)
    record.U16(0x0001).U16(16).U64(entry.size).U64(stored);
  written.push_back(
      {entry.name, entry.crc, stored, entry.size, file.offset(), entry.dosTime, entry.dosDate});
  file.Write(record.bytes());
  file.Write(entry.stored);
}

void WriteDirectory(TArchiveFile &file, const std::vector<TWrittenEntry> &entries) {
  const uint64_t start = file.offset();
  TRecord directory;
  for (const TWrittenEntry &e : entries) {
    TRecord extra;
    if (e.size >= kMax32)
      extra.U64(e.size);
    if (e.stored >= kMax32)
      extra.U64(e.stored);
    if (e.offset >= kMax32)
      extra.U64(e.offset);
    const bool zip64 = !extra.bytes().isEmpty();
    directory.U32(0x02014b50)
        .U16(kMadeByUnix | (zip64 ? kVersion45 : kVersion20))
        .U16(zip64 ? kVersion45 : kVersion20)
        .U16(kEncrypted | kFastDeflate)
        .U16(kMethodDeflate)
        .U16(e.dosTime)
        .U16(e.dosDate)
        .U32(e.crc)
        .U32(e.stored >= kMax32 ? kMax32 : uint32_t(e.stored))
        .U32(e.size >= kMax32 ? kMax32 : uint32_t(e.size))
        .U16(uint16_t(e.name.size()))
        .U16(zip64 ? uint16_t(4 + extra.bytes().size()) : 0)
        .U16(0)              // comment
        .U16(0)              // disk
        .U16(0)              // internal attributes
        .U32(0100644u << 16) // a regular file, rw-r--r--
        .U32(e.offset >= kMax32 ? kMax32 : uint32_t(e.offset))
        .Bytes(e.name);
    if (zip64)
      directory.U16(0x0001).U16(uint16_t(extra.bytes().size())).Bytes(extra.bytes());
  }
  file.Write(directory.bytes());
  const uint64_t size = file.offset() - start;
  const uint64_t count = entries.size();
  TRecord end;
  if (count >= kMax16 || size >= kMax32 || start >= kMax32) {
    const uint64_t zip64End = file.offset();
    end.U32(0x06064b50)
        .U64(44)
        .U16(kMadeByUnix | kVersion45)
        .U16(kVersion45)
        .U32(0)
        .U32(0)
        .U64(count)
        .U64(count)
        .U64(size)
        .U64(start);
    end.U32(0x07064b50).U32(0).U64(zip64End).U32(1);
  }
  end.U32(0x06054b50)
      .U16(0)
      .U16(0)
      .U16(count >= kMax16 ? kMax16 : uint16_t(count))
      .U16(count >= kMax16 ? kMax16 : uint16_t(count))
      .U32(size >= kMax32 ? kMax32 : uint32_t(size))
      .U32(start >= kMax32 ? kMax32 : uint32_t(start))
      .U16(0);
  file.Write(end.bytes());
}

} // namespace

TPackageZipWriter::TPackageZipWriter(int threads) : m_threads(std::max(1, threads)) {}

void TPackageZipWriter::Write(const QString &archiveFile, const QStringList &sources,
                              const QByteArray &password) const {
  // A later file of the same name takes the place of the earlier one.
  QStringList unique;
  QHash<QString, qsizetype> at;
  for (const QString &source : sources) {
    const QString name = QFileInfo(source).fileName();
    if (const auto found = at.constFind(name); found != at.constEnd()) {
      unique[*found] = source;
    } else {
      at.insert(name, unique.size());
      unique << source;
    }
  }
  const int count = int(unique.size());
  const int workers = std::min(m_threads, std::max(1, count));
  // Entries are prepared at most this far ahead of the one being written, so that the
  // memory held stays a few pages whatever the book's size.
  const int ahead = 4 * workers;
  std::vector<TPreparedEntry> entries(static_cast<size_t>(count));
  std::mutex mutex;
  std::condition_variable changed;
  int next = 0;    // the next entry a worker takes
  int writing = 0; // the entry the writer waits for
  bool stop = false;

  const TPkwareLane keyed = KeyedLane(password);
  // Each worker takes two entries at a time, so that their encryption runs side by side.
  const auto work = [&] {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    for (;;) {
      int taken[2] = {-1, -1};
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < writing + ahead; });
        if (stop || next >= count)
          return;
        taken[0] = next++;
        if (next < count && next < writing + ahead)
          taken[1] = next++;
      }
      TPreparedEntry prepared[2];
      for (int k = 0; k < 2; ++k) {
        if (taken[k] < 0)
          continue;
        const QString &source = unique[taken[k]];
        try {
          if (!compressor)
            throw std::bad_alloc();
          Prepare(compressor.get(), source, prepared[k]);
        } catch (const std::bad_alloc &) {
          prepared[k].error = QStringLiteral("حافظه کافی برای فایل %1 نیست").arg(FileText(source));
        }
      }
      EncryptPair(LaneOf(prepared[0], keyed), LaneOf(prepared[1], keyed));
      {
        const std::lock_guard lock(mutex);
        for (int k = 0; k < 2; ++k)
          if (taken[k] >= 0) {
            prepared[k].ready = true;
            entries[size_t(taken[k])] = std::move(prepared[k]);
          }
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(size_t(workers));
  for (int i = 0; i < workers; ++i)
    threads.emplace_back(work);
  const auto finishWorkers = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread &t : threads)
      t.join();
  };

  TArchiveFile file(archiveFile);
  try {
    file.Open();
    std::vector<TWrittenEntry> written;
    written.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      TPreparedEntry entry;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entries[size_t(i)].ready; });
        entry = std::move(entries[size_t(i)]);
        entries[size_t(i)] = TPreparedEntry{};
        writing = i + 1;
      }
      changed.notify_all();
      if (!entry.error.isEmpty())
        throw QuillonError(entry.error);
      WriteLocal(file, entry, written);
    }
    WriteDirectory(file, written);
    file.Close();
  } catch (...) {
    finishWorkers();
    QFile::remove(archiveFile);
    throw;
  }
  finishWorkers();
}
