// The default Env over Windows calls. Files are opened with every sharing
// mode, so that a read-only opener (vesk-store) and a lock file's removal
// behave as on POSIX. Byte-range locks (LockFileEx) belong to a handle, so
// they also exclude a second opener inside the same process.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "store/env.h"

namespace vesk::store {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

Status LastError(const std::string& what, const std::string& path) {
  const DWORD code = GetLastError();
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = '\0';
  return Status::IOError(what + " " + path + ": " + (n > 0 ? std::string(text, n) : "error " + std::to_string(code)));
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// The most bytes one write call passes, as on POSIX: commits rewrite
// scattered single pages.
constexpr size_t kWriteChunk = 16384;

class WindowsMapping final : public Mapping {
 public:
  WindowsMapping(const uint8_t* data, uint64_t size) : Mapping(data, size) {}
  ~WindowsMapping() override { UnmapViewOfFile(data()); }
};

class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WindowsFile() override { CloseHandle(h_); }

  Status Read(uint64_t offset, size_t n, void* dst, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      OVERLAPPED o = At(offset + done);
      DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
      DWORD r = 0;
      if (!ReadFile(h_, static_cast<char*>(dst) + done, want, &r, &o)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastError("read", path_);
      }
      if (r == 0) break;
      done += r;
    }
    *got = done;
    return Status::OK();
  }

  Status Write(uint64_t offset, std::span<const ConstBuffer> pieces) override {
    for (const ConstBuffer& b : pieces) {
      size_t done = 0;
      while (done < b.size) {
        OVERLAPPED o = At(offset);
        DWORD want = static_cast<DWORD>(std::min(b.size - done, kWriteChunk));
        DWORD w = 0;
        if (!WriteFile(h_, static_cast<const char*>(b.data) + done, want, &w, &o)) return LastError("write", path_);
        done += w;
        offset += w;
      }
    }
    return Status::OK();
  }

  Status Sync() override {
    return FlushFileBuffers(h_) ? Status::OK() : LastError("sync", path_);
  }

  Status Size(uint64_t* size) override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h_, &s)) return LastError("stat", path_);
    *size = static_cast<uint64_t>(s.QuadPart);
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO eof{};
    eof.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(h_, FileEndOfFileInfo, &eof, sizeof eof) ? Status::OK()
                                                                                : LastError("truncate", path_);
  }

  Status Map(uint64_t size, std::shared_ptr<const Mapping>* out) override {
    if (size > SIZE_MAX) return NoRoomToMap(path_, size);
    HANDLE section = CreateFileMappingW(h_, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (section == nullptr) return LastError("mmap", path_);
    // The view keeps the section alive once its handle is closed. A view
    // fails with ERROR_NOT_ENOUGH_MEMORY when no free range of addresses
    // is large enough.
    void* p = MapViewOfFile(section, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    Status s = p != nullptr                              ? Status::OK()
               : GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? NoRoomToMap(path_, size)
                                                         : LastError("mmap", path_);
    CloseHandle(section);
    if (s.ok()) *out = std::make_shared<WindowsMapping>(static_cast<const uint8_t*>(p), size);
    return s;
  }

 private:
  HANDLE h_;
  std::string path_;
};

class WindowsFileLock final : public FileLock {
 public:
  WindowsFileLock(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WindowsFileLock() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  Status Release() override {
    // Marked for removal through the handle that holds the lock: the file
    // goes when the handle closes, and a waiter that opens it meanwhile is
    // refused and tries again.
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    Status s = SetFileInformationByHandle(h_, FileDispositionInfo, &gone, sizeof gone) ? Status::OK()
                                                                                       : LastError("remove", path_);
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return s;
  }

 private:
  HANDLE h_;
  std::string path_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool SameFile(HANDLE h, const std::string& path) {
  HANDLE again = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = GetFileInformationByHandle(h, &a) && GetFileInformationByHandle(again, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
              a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(again);
  return same;
}

class WindowsEnv final : public Env {
 public:
  uint32_t PageSize() override {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
  }

  // `mode` has no meaning here: a new file takes its directory's rights.
  Status OpenFile(const std::string& path, bool read_only, uint32_t /*mode*/, std::unique_ptr<File>* out) override {
    DWORD access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE h = CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, read_only ? OPEN_EXISTING : OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError("open", path);
    *out = std::make_unique<WindowsFile>(h, path);
    return Status::OK();
  }

  // NTFS journals its directory entries; Windows gives a program no call to
  // flush one.
  Status SyncDir(const std::string& /*path*/) override { return Status::OK(); }

  Status LockFile(const std::string& path, uint32_t /*mode*/, std::unique_ptr<FileLock>* out) override {
    const std::wstring wide = Wide(path);
    for (;;) {
      HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        // A lock file on its way out refuses openers until its holder closes it.
        if (GetLastError() != ERROR_ACCESS_DENIED) return LastError("open", path);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      OVERLAPPED o{};
      while (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
          Status s = LastError("lock", path);
          CloseHandle(h);
          return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // As on POSIX: a lock won on a file its holder has just removed guards
      // nothing, so start over on the new one.
      if (SameFile(h, path)) {
        *out = std::make_unique<WindowsFileLock>(h, path);
        return Status::OK();
      }
      CloseHandle(h);
    }
  }

  // Tries the holder's lock on the first byte and lets it go at once.
  bool LockHeld(const std::string& path) override {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED o{};
    bool held = !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
    if (!held) UnlockFileEx(h, 0, 1, 0, &o);
    CloseHandle(h);
    return held;
  }
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv env;
  return &env;
}

}  // namespace vesk::store
