#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <vector>

struct zip;
struct zip_source;
struct zip_stat;
struct TRawZipEntry;

// One zip archive of the package format: entry names without folders,
// deflate at level 1 and traditional PKWARE encryption for every entry added.
// Failures of the zip library are thrown as QuillonError, except opening an
// archive for reading, which answers false so that callers can tell "no
// archive" apart from "a damaged one".
class TZipArchive {
public:
  enum class Mode {
    Read,   // existing archive, no changes
    Update, // existing archive; changes are written on Close
    Create  // new archive; an existing file of that name is replaced on Close
  };

  TZipArchive() = default;
  ~TZipArchive();
  TZipArchive(const TZipArchive &) = delete;
  TZipArchive &operator=(const TZipArchive &) = delete;

  // Why the last Open failed.
  enum class OpenProblem {
    None,
    Unreadable, // missing, or the system would not let it be read
    NotZip,     // no zip archive at all
    Damaged,    // begins as a zip archive but its directory is missing or wrong: cut short
  };

  // Opens fileName with the password used for reading and for every entry added.
  bool Open(const QString &fileName, Mode mode, const QByteArray &password);
  OpenProblem openProblem() const { return m_openProblem; }
  // False when the password is not the one of the archive's encrypted entries. Every
  // entry carries a check byte of its password; looking at the first few makes a wrong
  // password that passes by chance practically impossible, without reading any data.
  bool PasswordFits() const;
  // Opens an archive held in memory, for reading only; false when data is not one.
  bool OpenData(const QByteArray &data, const QByteArray &password);
  bool IsOpen() const { return m_zip != nullptr; }
  const QString &fileName() const { return m_fileName; }

  // Writes the changes and closes; throws when the archive cannot be written,
  // in which case nothing is written. Closing a Read archive never throws.
  void Close();
  // Closes without writing anything.
  void Discard();

  // Names of the entries in archive order (ASCII names, read byte for byte).
  QStringList EntryNames() const;
  // Names of the entries stored without any encryption, in archive order.
  QStringList UnencryptedEntries() const;
  // False for an entry that unpacks as something other than a plain file: a symbolic
  // link or a folder, as its recorded file attributes say.
  bool HoldsPlainFile(int index) const;
  int IndexOf(const QString &name) const; // exact name; -1 when absent
  // The first entry whose name matches mask ("*" any run, letter case ignored).
  int FindFirst(const QString &mask) const;

  // Inflates and decrypts one entry into memory. Throws when its declared or
  // actual size is above maxSize, when the password is wrong, or the data damaged
  // or not of the CRC and size the archive declares.
  QByteArray ReadEntry(int index, qint64 maxSize) const;
  // Reads several entries (up to kMaxEntriesDecryptedAtOnce of ZipEntryData.h) as
  // ReadEntry would, with their decryption side by side, for a reader of many.
  // each(k, data, error) is called in order for indexes[k] with the entry's data, or
  // with why it could not be read (ReadEntry's message); each entry's data are freed
  // before the next one is inflated.
  using EntryHandler = std::function<void(int k, const QByteArray &data, const QString &error)>;
  void ReadEntries(const std::vector<int> &indexes, qint64 maxSize, const EntryHandler &each) const;

  // Adds (or replaces) an entry; the data are read when the archive is closed.
  void AddFile(const QString &entryName, const QString &sourceFile);
  void AddData(const QString &entryName, const QByteArray &data);
  // Copies an entry of another open archive, decrypted with that archive's
  // password and encrypted with ours; the data stream through when this
  // archive is closed, so source must stay open until then. Throws when the
  // entry declares more than maxSize bytes.
  void AddEntryFrom(const TZipArchive &source, int index, const QString &entryName, qint64 maxSize);
  void Rename(int index, const QString &newName);

  // Case-insensitive match of a name against a mask of literal text and "*".
  static bool MatchesMask(const QString &name, const QString &mask);

private:
  static zip *OpenForReading(const QString &fileName, int &zipError);
  // Every entry comes in here: added under its name, replacing one of that name, encrypted.
  void AddSource(const QString &entryName, zip_source *src);
  void Protect(long long index, const QString &entryName);
  [[noreturn]] void Fail(const QString &what) const;
  // The entry's stored data decrypted and inflated here rather than by libzip;
  // false, with nothing thrown, when that did not give the entry as declared.
  bool ReadAndDecode(const struct zip_stat &st, qint64 maxSize, QByteArray &data) const;
  // The entry's stored data as they lie in the archive, for decoding here; false when
  // they cannot be read or are of a kind decoded only by libzip.
  bool ReadRaw(const struct zip_stat &st, qint64 maxSize, TRawZipEntry &entry) const;

  zip *m_zip = nullptr;
  OpenProblem m_openProblem = OpenProblem::None;
  QString m_fileName;
  QByteArray m_password;
  std::list<QByteArray> m_buffers; // kept alive until Close, libzip reads them then
};
