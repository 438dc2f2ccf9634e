// The few file operations the writers use, behind one overridable class.
//
// Everything the export writes goes through CurrentFileLayer(). Tests and fuzzers install a
// subclass that fails chosen calls (ScopedFileLayer), to check that a failed write is reported and
// leaves no damaged or temporary file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellmire {

// Every operation returns 0 on success or the errno value that describes the failure.
class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Creates a new file for writing; fails with EEXIST when the name is taken.
  virtual int CreateNew(const std::string& path, int& fd);
  // Writes all n bytes, retrying short writes and interruptions.
  virtual int Write(int fd, const std::uint8_t* data, std::size_t n);
  virtual int Close(int fd);
  // Atomically puts `from` in the place of `to`, replacing any file there.
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Remove(const std::string& path);
};

// The layer in use: the plain POSIX one unless a ScopedFileLayer is alive.
FileLayer& CurrentFileLayer();

// Installs `layer` for the lifetime of this object (the program has one thread; scopes nest).
class ScopedFileLayer {
 public:
  explicit ScopedFileLayer(FileLayer& layer);
  ~ScopedFileLayer();
  ScopedFileLayer(const ScopedFileLayer&) = delete;
  ScopedFileLayer& operator=(const ScopedFileLayer&) = delete;

 private:
  FileLayer* previous_;
};

}  // namespace pellmire
