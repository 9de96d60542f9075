// The default Env over POSIX calls. Locks are open-file-description locks
// (F_OFD_SETLK): unlike classic record locks they also exclude a second
// opener inside the same process, and closing an unrelated descriptor of the
// same file does not drop them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "store/env.h"

namespace vesk::store {
namespace {

Status Errno(const std::string& what, const std::string& path) {
  return Status::IOError(what + " " + path + ": " + std::strerror(errno));
}

// Runs `call` (a call that answers 0 or -1 with errno) again while a signal
// interrupts it.
template <typename Call>
Status RetryInterrupted(Call call, const std::string& what, const std::string& path) {
  while (call() != 0) {
    if (errno != EINTR) return Errno(what, path);
  }
  return Status::OK();
}

// The most bytes one write call passes. The kernel caches a file in folios as
// large as the writes that filled them, and every later write into a folio
// costs in proportion to its size; commits rewrite scattered single pages, so
// a few long writes early on would make every later commit slower.
constexpr size_t kWriteChunk = 16384;

class PosixMapping final : public Mapping {
 public:
  PosixMapping(const uint8_t* data, uint64_t size) : Mapping(data, size) {}
  ~PosixMapping() override { munmap(const_cast<uint8_t*>(data()), size()); }
};

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { close(fd_); }

  Status Read(uint64_t offset, size_t n, void* dst, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = pread(fd_, static_cast<char*>(dst) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Errno("read", path_);
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::OK();
  }

  Status Write(uint64_t offset, std::span<const ConstBuffer> pieces) override {
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (const ConstBuffer& b : pieces) {
      if (b.size > 0) iov.push_back({const_cast<void*>(b.data), b.size});
    }
    size_t first = 0;
    while (first < iov.size()) {
      // Up to kWriteChunk bytes per call, the last piece cut short if need be.
      size_t n = 0, bytes = 0;
      while (first + n < iov.size() && bytes < kWriteChunk && n < IOV_MAX) bytes += iov[first + n++].iov_len;
      iovec& last = iov[first + n - 1];
      size_t over = bytes > kWriteChunk ? bytes - kWriteChunk : 0;
      last.iov_len -= over;
      ssize_t w = pwritev(fd_, &iov[first], static_cast<int>(n), static_cast<off_t>(offset));
      last.iov_len += over;
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Errno("write", path_);
      offset += static_cast<uint64_t>(w);
      // Skip what was written; the next call resumes inside a piece.
      auto left = static_cast<size_t>(w);
      while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
      if (left > 0) {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
        iov[first].iov_len -= left;
      }
    }
    return Status::OK();
  }

  Status Sync() override {
    return RetryInterrupted([this] { return fdatasync(fd_); }, "sync", path_);
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return Errno("stat", path_);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    return RetryInterrupted([&] { return ftruncate(fd_, static_cast<off_t>(size)); }, "truncate", path_);
  }

  Status Map(uint64_t size, std::shared_ptr<const Mapping>* out) override {
    if (size > SIZE_MAX) return NoRoomToMap(path_, size);
    void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return errno == ENOMEM ? NoRoomToMap(path_, size) : Errno("mmap", path_);
    *out = std::make_shared<PosixMapping>(static_cast<const uint8_t*>(p), size);
    return Status::OK();
  }

 private:
  int fd_;
  std::string path_;
};

class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileLock() override {
    if (fd_ >= 0) close(fd_);
  }

  Status Release() override {
    Status s;
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) s = Errno("remove", path_);
    close(fd_);
    fd_ = -1;
    return s;
  }

 private:
  int fd_;
  std::string path_;
};

bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

class PosixEnv final : public Env {
 public:
  uint32_t PageSize() override { return static_cast<uint32_t>(sysconf(_SC_PAGESIZE)); }

  Status OpenFile(const std::string& path, bool read_only, uint32_t mode,
                  std::unique_ptr<File>* out) override {
    int flags = read_only ? O_RDONLY : O_RDWR | O_CREAT;
    int fd = open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return Errno("open", path);
    *out = std::make_unique<PosixFile>(fd, path);
    return Status::OK();
  }

  Status SyncDir(const std::string& path) override {
    size_t slash = path.rfind('/');
    std::string dir =
        slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno("open", dir);
    // A directory takes fsync: fdatasync need not flush its entries.
    Status s = RetryInterrupted([fd] { return fsync(fd); }, "sync", dir);
    close(fd);
    return s;
  }

  Status LockFile(const std::string& path, uint32_t mode, std::unique_ptr<FileLock>* out) override {
    for (;;) {
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
      if (fd < 0) return Errno("open", path);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 0;
      fl.l_len = 1;
      while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
          Status s = Errno("lock", path);
          close(fd);
          return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // The previous holder removes the file when it closes; a lock won on
      // that removed file guards nothing, so start over on the new one.
      if (SameFile(fd, path)) {
        *out = std::make_unique<PosixFileLock>(fd, path);
        return Status::OK();
      }
      close(fd);
    }
  }

  bool LockHeld(const std::string& path) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    close(fd);
    return held;
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace vesk::store
