// Every operating-system call of the store goes through Env and File, so that
// tests can make any write, flush or resize fail (see tests/store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "store/status.h"

namespace vesk::store {

struct ConstBuffer {
  const void* data;
  size_t size;
};

// A read-only shared mapping of the first size() bytes of a file. Unmapped
// when the last owner lets go, which may be after the file is closed.
class Mapping {
 public:
  virtual ~Mapping() = default;
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 protected:
  Mapping(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

 private:
  const uint8_t* data_;
  uint64_t size_;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes; *got is less than n only at the end of the file.
  virtual Status Read(uint64_t offset, size_t n, void* dst, size_t* got) = 0;
  // Writes all pieces back to back starting at offset, or fails.
  virtual Status Write(uint64_t offset, std::span<const ConstBuffer> pieces) = 0;
  // Makes written data and the file size durable (fdatasync).
  virtual Status Sync() = 0;
  virtual Status Size(uint64_t* size) = 0;
  // Sets the file size; the store only ever grows files.
  virtual Status Truncate(uint64_t size) = 0;
  // The caller keeps the file at least `size` bytes long while the mapping
  // lives. Fails with NoRoomToMap when the process has no free range of
  // `size` addresses.
  virtual Status Map(uint64_t size, std::shared_ptr<const Mapping>* out) = 0;
};

// The error of a Map that the process's address space has no room for: the
// operating system's out-of-memory answer to a mapping (ENOMEM,
// ERROR_NOT_ENOUGH_MEMORY). Every Env gives this one, so that the operator
// reads the same text, naming the file and the bytes, on every platform.
Status NoRoomToMap(const std::string& path, uint64_t size);

// An exclusive lock on the first byte of a lock file.
class FileLock {
 public:
  virtual ~FileLock() = default;  // releases without removing if Release was not called
  // Removes the lock file, then unlocks it.
  virtual Status Release() = 0;
};

class Env {
 public:
  virtual ~Env() = default;
  // The operating system's environment; lives for the whole process.
  static Env* Default();

  // The machine's memory page size.
  virtual uint32_t PageSize() = 0;
  // Opens a file for reading and writing, creating it with `mode` when
  // missing, or for reading only (never creating).
  virtual Status OpenFile(const std::string& path, bool read_only, uint32_t mode,
                          std::unique_ptr<File>* out) = 0;
  // Makes the entry of `path` in its directory durable (flushes the directory),
  // so that a file just created survives a crash.
  virtual Status SyncDir(const std::string& path) = 0;
  // Creates or opens `path` and locks its first byte exclusively, trying again
  // every 50 ms for as long as another holder (in this or another process)
  // has it.
  virtual Status LockFile(const std::string& path, uint32_t mode,
                          std::unique_ptr<FileLock>* out) = 0;
  // Whether another holder has the lock LockFile takes on `path`, asked
  // without taking it, creating the file or waiting.
  virtual bool LockHeld(const std::string& path) = 0;
};

}  // namespace vesk::store
