#include "core/FileDigest.h"

#include "core/FileHelper.h"
#include "core/OsUtils.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Large enough that the per-call cost disappears, small enough to stay in cache.
constexpr qint64 kChunk = 1 << 20;

struct MdContextDeleter {
  void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

TFileDigest Digest(const QString &fileName, std::vector<char> &buffer) {
  TFileDigest digest;
  QFile file(fileName);
  // The file is read in blocks of the caller's buffer size, so a second buffer inside QFile would
  // only add a copy.
  if (!OpenRegularFile(file, nullptr, QIODevice::Unbuffered))
    return digest;
  const std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return digest;
  for (;;) {
    const qint64 got = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (got < 0)
      return digest;
    if (got == 0)
      break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1)
      return digest;
    digest.size += got;
  }
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), value, &length) != 1)
    return digest;
  digest.sha256 = QString::fromLatin1(
      QByteArray(reinterpret_cast<const char *>(value), static_cast<int>(length)).toHex());
  // Set only here, after the end of the file was reached and the hash finished. A failure part-way
  // can leave a partial size behind, so read must be tested before size is used.
  digest.read = true;
  return digest;
}

} // namespace

TFileDigest DigestFile(const QString &fileName) {
  std::vector<char> buffer(kChunk);
  return Digest(fileName, buffer);
}

TFileDigest DigestBytes(const QByteArray &data) {
  return {true, data.size(),
          QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())};
}

std::vector<TFileDigest> DigestFiles(const QStringList &files,
                                     const std::function<void(int, int)> &progress,
                                     const std::function<bool()> &cancelled, int threads) {
  const int total = static_cast<int>(files.size());
  std::vector<TFileDigest> digests(static_cast<size_t>(total));
  if (total == 0 || (cancelled && cancelled()))
    return digests;
  if (threads <= 0)
    threads = OsUtils::AllowedProcessorCount();
  threads = std::min(threads, total);

  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  int running = threads;

  const auto work = [&] {
    std::vector<char> buffer(kChunk);
    for (;;) {
      if (stop.load())
        break;
      const int index = next.fetch_add(1);
      if (index >= total)
        break;
      digests[static_cast<size_t>(index)] = Digest(files[index], buffer);
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
      changed.notify_one();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_one();
  };

  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i)
    workers.emplace_back(work);

  // The calling thread only reports: it may be the interface thread, which
  // lets pending events run inside progress.
  int reported = -1;
  std::unique_lock<std::mutex> lock(mutex);
  while (running > 0) {
    if (done != reported) {
      reported = done;
      lock.unlock();
      if (progress)
        progress(reported, total);
      if (cancelled && cancelled())
        stop.store(true);
      lock.lock();
      continue;
    }
    changed.wait_for(lock, std::chrono::milliseconds(100));
    if (cancelled) {
      lock.unlock();
      if (cancelled())
        stop.store(true);
      lock.lock();
    }
  }
  lock.unlock();
  for (std::thread &worker : workers)
    worker.join();
  if (progress && done != reported)
    progress(done, total);
  return digests;
}
