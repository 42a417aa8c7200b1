#include "packages/TZipArchive.h"

#include "core/FileHelper.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "packages/ZipEntryData.h"

#include <QFile>
#include <cstdio>
#include <zip.h>

namespace {
TZipArchive::OpenProblem ProblemOf(const QString &fileName, int zipError) {
#ifdef ZIP_ER_TRUNCATED_ZIP
  // libzip 1.10 and later tell a file cut short from one that is no zip at all.
  if (zipError == ZIP_ER_TRUNCATED_ZIP)
    zipError = ZIP_ER_NOZIP;
#endif
  if (zipError != ZIP_ER_NOZIP && zipError != ZIP_ER_INCONS)
    return TZipArchive::OpenProblem::Unreadable;
  // A zip archive starts with a local entry header; one whose directory at the end
  // cannot be found was cut short or damaged.
  QFile file(fileName);
  if (!OpenRegularFile(file, nullptr))
    return TZipArchive::OpenProblem::Unreadable;
  return file.read(4) == QByteArray("PK\x03\x04", 4) ? TZipArchive::OpenProblem::Damaged
                                                     : TZipArchive::OpenProblem::NotZip;
}
} // namespace

// A package is read only when it is a regular file: a FIFO or a device under
// its name is refused at once instead of blocking or being read forever.
zip *TZipArchive::OpenForReading(const QString &fileName, int &zipError) {
  // Set before anything can fail, so that the early returns below reach ProblemOf as Unreadable.
  zipError = ZIP_ER_OPEN;
  const int fd = OsUtils::OpenRegularFile(fileName);
  if (fd < 0)
    return nullptr;
  // Ownership moves up one step at a time: descriptor, stream, source, archive. Each failure
  // branch releases only the outermost owner reached so far, since releasing an inner one as well
  // would close the file twice.
  std::FILE *stream = fdopen(fd, "rb");
  if (!stream) {
    OsUtils::CloseDescriptor(fd);
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *src = zip_source_filep_create(stream, 0, -1, &error);
  zip_t *archive = nullptr;
  if (!src) {
    std::fclose(stream);
  } else {
    archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive)
      zip_source_free(src); // closes the stream
  }
  // The code must be taken out of the error object before zip_error_fini clears it.
  if (!archive)
    zipError = zip_error_code_zip(&error);
  zip_error_fini(&error);
  return archive;
}

TZipArchive::~TZipArchive() {
  Discard();
}

// On failure the archive stays closed and openProblem() tells why; the file name and password
// change only on success.
bool TZipArchive::Open(const QString &fileName, Mode mode, const QByteArray &password) {
  Discard();
  int flags = 0;
  if (mode == Mode::Read)
    flags = ZIP_RDONLY;
  else if (mode == Mode::Create)
    flags = ZIP_CREATE | ZIP_TRUNCATE;
  int error = 0;
  // Reset after Discard and before the attempt, so that a successful Open does not keep the
  // problem of an earlier one.
  m_openProblem = OpenProblem::None;
  m_zip = mode == Mode::Read ? OpenForReading(fileName, error)
                             : zip_open(QFile::encodeName(fileName).constData(), flags, &error);
  if (!m_zip) {
    m_openProblem = ProblemOf(fileName, error);
    return false;
  }
  m_fileName = fileName;
  m_password = password;
  if (zip_set_default_password(m_zip, m_password.constData()) != 0)
    Fail(QStringLiteral("password"));
  return true;
}

// The bytes are kept in m_buffers because libzip reads entries from them for as long as the
// archive is open; the caller may drop its own copy.
bool TZipArchive::OpenData(const QByteArray &data, const QByteArray &password) {
  Discard();
  const QByteArray &kept = m_buffers.emplace_back(data);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *src = zip_source_buffer_create(kept.constData(), kept.size(), 0, &error);
  if (src)
    m_zip = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!m_zip) {
    // A source passes to the archive only when opening succeeds, so after a failure it is freed
    // here, and before the buffer it points into.
    if (src)
      zip_source_free(src);
    m_buffers.clear();
    return false;
  }
  m_fileName.clear();
  m_password = password;
  if (zip_set_default_password(m_zip, m_password.constData()) != 0)
    Fail(QStringLiteral("password"));
  return true;
}

// This is where libzip reads the added sources and writes the file. The buffers are therefore
// released only afterwards, and the destructor, which discards, is no substitute for this call
// after changes.
void TZipArchive::Close() {
  if (!m_zip)
    return;
  // A failed zip_close leaves the handle open. The reason is copied first because it belongs to
  // the handle that Discard destroys.
  if (zip_close(m_zip) != 0) {
    const QString reason = QString::fromLocal8Bit(zip_strerror(m_zip));
    Discard();
    throw QuillonError(QStringLiteral("%1: %2").arg(m_fileName, reason));
  }
  // A successful zip_close has already freed the handle, so it is only forgotten here; discarding
  // it would free it twice.
  m_zip = nullptr;
  m_buffers.clear();
}

// Can be called repeatedly or with nothing open. The handle goes before the buffers because its
// sources may still point into them.
void TZipArchive::Discard() {
  if (m_zip)
    zip_discard(m_zip);
  m_zip = nullptr;
  m_buffers.clear();
}

// An archive with no traditionally encrypted entry answers true, as nothing contradicts the
// password; a closed one answers false.
bool TZipArchive::PasswordFits() const {
  if (!m_zip)
    return false;
  const zip_int64_t count = zip_get_num_entries(m_zip, 0);
  int looked = 0;
  for (zip_int64_t i = 0; i < count && looked < 8; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method != ZIP_EM_TRAD_PKWARE)
      continue;
    // Only entries that can test the password count towards the eight; the others are passed over
    // however many there are.
    ++looked;
    // Opening an entry decrypts its header and compares the check byte.
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(i), 0);
    if (file) {
      zip_fclose(file);
      continue;
    }
    // Only this error is a verdict on the password. An entry that fails to open for another reason
    // is passed over, and the error is cleared so that a later Fail does not report it.
    if (zip_error_code_zip(zip_get_error(m_zip)) == ZIP_ER_WRONGPASSWD) {
      zip_error_clear(m_zip);
      return false;
    }
    zip_error_clear(m_zip);
  }
  return true;
}

QStringList TZipArchive::EntryNames() const {
  QStringList names;
  if (!m_zip)
    return names;
  const zip_int64_t count = zip_get_num_entries(m_zip, 0);
  names.reserve(count);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The raw bytes are taken without guessing a character set, and Latin-1 maps each byte to one
    // character, so no name is altered by a conversion.
    const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // An entry without a name still takes a place in the list: IndexOf and FindFirst return list
    // positions as archive indexes.
    names << (name ? QString::fromLatin1(name) : QString());
  }
  return names;
}

// Unlike in EntryNames, positions in this list are not archive indexes, because encrypted entries
// are left out.
QStringList TZipArchive::UnencryptedEntries() const {
  QStringList names;
  if (!m_zip)
    return names;
  const zip_int64_t count = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) == 0 &&
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE)
      names << QString::fromLatin1(st.name ? st.name : "");
  }
  return names;
}

bool TZipArchive::HoldsPlainFile(int index) const {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (!m_zip || zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0,
                                                 &system, &attributes) != 0)
    return false;
  // The file type bits of a Unix mode in the upper half; a DOS folder bit in the lower.
  constexpr zip_uint32_t kTypeMask = 0170000, kRegular = 0100000, kDosFolder = 0x10;
  if (system == ZIP_OPSYS_UNIX) {
    const zip_uint32_t type = (attributes >> 16) & kTypeMask;
    return type == 0 || type == kRegular;
  }
  return (attributes & kDosFolder) == 0;
}

// Letter case counts here, unlike in FindFirst. Each call builds the whole name list, so a caller
// looking up many names does better to keep EntryNames.
int TZipArchive::IndexOf(const QString &name) const {
  const QStringList names = EntryNames();
  return static_cast<int>(names.indexOf(name));
}

int TZipArchive::FindFirst(const QString &mask) const {
  const QStringList names = EntryNames();
  for (int i = 0; i < names.size(); ++i)
    if (MatchesMask(names[i], mask))
      return i;
  return -1;
}

bool TZipArchive::MatchesMask(const QString &name, const QString &mask) {
  // Literal pieces between stars, matched left to right; the first piece must
  // start the name and the last must end it.
  const QStringList pieces = mask.split(QLatin1Char('*'));
  // A mask without a star must equal the whole name, not just a part of it.
  if (pieces.size() == 1)
    return name.compare(mask, Qt::CaseInsensitive) == 0;
  const QString &head = pieces.first();
  const QString &tail = pieces.last();
  // Keeps head and tail from sharing characters: "ab*ba" needs at least four, so "aba" is refused
  // although it both starts and ends as asked.
  if (name.size() < head.size() + tail.size())
    return false;
  if (!name.startsWith(head, Qt::CaseInsensitive) || !name.endsWith(tail, Qt::CaseInsensitive))
    return false;
  // The middle pieces may lie only between head and tail. For "p1_2.jpg" and "p*_*.jpg", pos is 1
  // and end is 4; "_" is found at 2 and ends at 3, so the name matches.
  qsizetype pos = head.size();
  const qsizetype end = name.size() - tail.size();
  for (int i = 1; i + 1 < pieces.size(); ++i) {
    const qsizetype at = name.indexOf(pieces[i], pos, Qt::CaseInsensitive);
    // A piece reaching into the tail does not count: with "a*b*b" and "ab", the middle "b" would
    // end at 2 while end is 1.
    if (at < 0 || at + pieces[i].size() > end)
      return false;
    pos = at + pieces[i].size();
  }
  return true;
}

QByteArray TZipArchive::ReadEntry(int index, qint64 maxSize) const {
  if (!m_zip)
    Fail(QStringLiteral("read"));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    Fail(QStringLiteral("stat"));
  const QString name = QString::fromLatin1(st.name ? st.name : "");
  if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(maxSize))
    throw QuillonError(QStringLiteral("%1: حجم آن بیش از حد مجاز است (entry too large)").arg(name));
  // Packages use only the traditional encryption. libzip loses memory when it
  // fails to open an entry marked for another one, so such an entry is refused here.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
      st.encryption_method != ZIP_EM_TRAD_PKWARE)
    throw QuillonError(
        QStringLiteral("%1: نوع رمزگذاری آن پشتیبانی نمی شود (unsupported encryption)").arg(name));
  QByteArray data;
  if (ReadAndDecode(st, maxSize, data))
    return data;
  zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
  if (!file)
    Fail(name);
  // Read one byte past the limit so that a size the header understates still
  // stops at the limit instead of filling memory.
  data.resize(static_cast<qsizetype>(std::min<zip_uint64_t>(st.size, maxSize)) + 1);
  qint64 total = 0;
  for (;;) {
    if (total == data.size()) {
      if (total > maxSize)
        break;
      data.resize(std::min<qint64>(maxSize + 1, std::max<qint64>(total * 2, 4096)));
    }
    const zip_int64_t n = zip_fread(file, data.data() + total, data.size() - total);
    if (n < 0) {
      const QString reason = QString::fromLocal8Bit(zip_file_strerror(file));
      zip_fclose(file);
      throw QuillonError(QStringLiteral("%1: %2").arg(name, reason));
    }
    if (n == 0)
      break;
    total += n;
  }
  zip_fclose(file);
  if (total > maxSize)
    throw QuillonError(QStringLiteral("%1: حجم آن بیش از حد مجاز است (entry too large)").arg(name));
  // The library checks the CRC; an entry whose data run longer or shorter than the
  // size the archive declares for it is no sounder.
  if ((st.valid & ZIP_STAT_SIZE) && total != qint64(st.size))
    throw QuillonError(QStringLiteral("%1: %2 بایت دارد در حالی که %3 بایت اعلام شده است")
                           .arg(name)
                           .arg(total)
                           .arg(qint64(st.size)));
  data.truncate(total);
  return data;
}

bool TZipArchive::ReadAndDecode(const struct zip_stat &st, qint64 maxSize, QByteArray &data) const {
  TRawZipEntry entry;
  return ReadRaw(st, maxSize, entry) && DecodeZipEntry(entry, m_password, data);
}

// Works in three steps: raw data of all entries are read one after another through the shared
// handle, decrypted together, then inflated and handed over one by one.
void TZipArchive::ReadEntries(const std::vector<int> &indexes, qint64 maxSize,
                              const EntryHandler &each) const {
  // Sized once and never resized, because encrypted holds pointers to its elements.
  std::vector<TRawZipEntry> raw(indexes.size());
  std::vector<TRawZipEntry *> encrypted;
  std::vector<bool> fast(indexes.size(), false);
  for (size_t k = 0; k < indexes.size(); ++k) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Anything out of the ordinary is left to ReadEntry, which says what it is.
    if (!m_zip || zip_stat_index(m_zip, static_cast<zip_uint64_t>(indexes[k]), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > static_cast<zip_uint64_t>(maxSize) ||
        !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
        (st.encryption_method != ZIP_EM_NONE && st.encryption_method != ZIP_EM_TRAD_PKWARE))
      continue;
    fast[k] = ReadRaw(st, maxSize, raw[k]);
    // Encrypted entries beyond the limit stay undecrypted. InflateZipEntry refuses those, so they
    // are read singly by ReadEntry: correct, only slower.
    if (fast[k] && raw[k].encrypted &&
        static_cast<int>(encrypted.size()) < kMaxEntriesDecryptedAtOnce)
      encrypted.push_back(&raw[k]);
  }
  DecryptZipEntries(encrypted.data(), static_cast<int>(encrypted.size()), m_password);
  for (size_t k = 0; k < indexes.size(); ++k) {
    QByteArray data;
    QString error;
    if (!fast[k] || !InflateZipEntry(raw[k], data)) {
      data.clear();
      // One unreadable entry must not end the run, so its message goes to the handler with empty
      // data and the next entry follows.
      try {
        data = ReadEntry(indexes[k], maxSize);
      } catch (const QuillonError &e) {
        error = e.message();
      }
    }
    // The raw bytes are no longer needed and are released before the handler runs, which may
    // itself need much memory.
    raw[k].data = QByteArray();
    each(static_cast<int>(k), data, error);
  }
}

bool TZipArchive::ReadRaw(const struct zip_stat &st, qint64 maxSize, TRawZipEntry &entry) const {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                   ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  // Every field used below must be marked valid, since libzip leaves the others without meaning.
  if ((st.valid & kNeeded) != kNeeded ||
      (st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE))
    return false;
  // Stored data is the size plus the encryption header; deflate adds a few
  // bytes in a thousand to data it cannot shrink.
  const zip_uint64_t rawLimit = zip_uint64_t(maxSize) + zip_uint64_t(maxSize) / 64 + 4096;
  if (st.comp_size > rawLimit)
    return false;
  entry.encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
  entry.deflated = st.comp_method == ZIP_CM_DEFLATE;
  entry.crc = st.crc;
  entry.size = qint64(st.size);
  // This flag makes libzip hand out the bytes as stored, neither decrypted nor inflated; they
  // include the encryption header.
  zip_file_t *file = zip_fopen_index(m_zip, st.index, ZIP_FL_ENCRYPTED);
  if (!file)
    return false;
  entry.data.resize(qsizetype(st.comp_size));
  qint64 total = 0;
  while (total < entry.data.size()) {
    const zip_int64_t n = zip_fread(file, entry.data.data() + total, entry.data.size() - total);
    if (n <= 0)
      break;
    total += n;
  }
  zip_fclose(file);
  // Data that end early or fail to read give false, never a partly filled entry taken for a whole
  // one.
  return total == entry.data.size();
}

// The source file must stay in place and unchanged until Close.
void TZipArchive::AddFile(const QString &entryName, const QString &sourceFile) {
  if (!m_zip)
    Fail(entryName);
  zip_source_t *src = zip_source_file(m_zip, QFile::encodeName(sourceFile).constData(), 0, -1);
  if (!src)
    Fail(sourceFile);
  AddSource(entryName, src);
}

void TZipArchive::AddData(const QString &entryName, const QByteArray &data) {
  if (!m_zip)
    Fail(entryName);
  // A list, because adding further buffers never moves those whose addresses libzip already holds.
  const QByteArray &kept = m_buffers.emplace_back(data);
  zip_source_t *src = zip_source_buffer(m_zip, kept.constData(), kept.size(), 0);
  if (!src)
    Fail(entryName);
  AddSource(entryName, src);
}

void TZipArchive::AddEntryFrom(const TZipArchive &source, int index, const QString &entryName,
                               qint64 maxSize) {
  if (!m_zip || !source.m_zip)
    Fail(entryName);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(source.m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    source.Fail(entryName);
  if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(maxSize))
    throw QuillonError(
        QStringLiteral("%1: حجم آن بیش از حد مجاز است (entry too large)").arg(entryName));
    // libzip decrypts the copied entry with the default password of the archive
    // receiving it, so the source's password stands there while the copy is set up.
    // libzip 1.10 takes the source's password with the copy instead.
#if LIBZIP_VERSION_MAJOR > 1 || (LIBZIP_VERSION_MAJOR == 1 && LIBZIP_VERSION_MINOR >= 10)
  zip_source_t *src = zip_source_zip_file(m_zip, source.m_zip, static_cast<zip_uint64_t>(index), 0,
                                          0, -1, source.m_password.constData());
#else
  zip_set_default_password(m_zip, source.m_password.constData());
  zip_source_t *src =
      zip_source_zip(m_zip, source.m_zip, static_cast<zip_uint64_t>(index), 0, 0, -1);
  zip_set_default_password(m_zip, m_password.constData());
#endif
  if (!src)
    Fail(entryName);
  AddSource(entryName, src);
}

void TZipArchive::AddSource(const QString &entryName, zip_source *src) {
  // Overwriting replaces an entry of the same name instead of failing. Once added, the source
  // belongs to the archive and must not be freed here.
  const zip_int64_t index = zip_file_add(m_zip, entryName.toLatin1().constData(), src,
                                         ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
  if (index < 0) {
    // Until it is added the source is ours to free.
    zip_source_free(src);
    Fail(entryName);
  }
  Protect(index, entryName);
}

// Only the name changes, at Close; libzip refuses a name that another entry already has.
void TZipArchive::Rename(int index, const QString &newName) {
  if (!m_zip || zip_file_rename(m_zip, static_cast<zip_uint64_t>(index),
                                newName.toLatin1().constData(), ZIP_FL_ENC_CP437) != 0)
    Fail(newName);
}

// Records the settings for Close to apply. The index is the one zip_file_add returned, which also
// holds for a replaced entry.
void TZipArchive::Protect(long long index, const QString &entryName) {
  const auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(m_zip, i, ZIP_CM_DEFLATE, 1) != 0 ||
      zip_file_set_encryption(m_zip, i, ZIP_EM_TRAD_PKWARE, m_password.constData()) != 0)
    Fail(entryName);
}

// Reads the handle's latest error, so it must be called before another libzip call or Discard can
// replace it.
void TZipArchive::Fail(const QString &what) const {
  const QString reason =
      m_zip ? QString::fromLocal8Bit(zip_strerror(m_zip)) : QStringLiteral("not open");
  throw QuillonError(QStringLiteral("%1: %2").arg(what, reason));
}
