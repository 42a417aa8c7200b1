#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The fixity value of one file: its size and SHA-256, taken in one reading.
struct TFileDigest {
  bool read = false; // false when the file could not be opened or read to its end, or
                     // is no regular file
  int64_t size = 0;
  QString sha256; // 64 lower-case hexadecimal digits
};

// Reads fileName once, from start to end.
TFileDigest DigestFile(const QString &fileName);
// The fixity value of bytes already read.
TFileDigest DigestBytes(const QByteArray &data);

// The digests of files, in their order, with the files spread over threads
// (one per processor when threads is 0), each file read once by one thread.
// progress(done, total) and cancelled() are called on the calling thread;
// once cancelled() answers true no further file is started, and the files
// not read keep read == false.
std::vector<TFileDigest> DigestFiles(const QStringList &files,
                                     const std::function<void(int, int)> &progress = {},
                                     const std::function<bool()> &cancelled = {}, int threads = 0);
