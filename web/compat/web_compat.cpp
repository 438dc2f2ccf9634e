// The definitions web_compat.h promises; getrandom, which emscripten 3.1.6 declares but does not
// define; and the stand-in for the disk's export files, which the web build leaves out.
#include <sys/random.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>

#include "export/export_file.h"

extern "C" int syncfs(int) { return 0; }

// From getentropy, which draws from the browser's (or Node's) cryptographic randomness, at most
// 256 bytes a call.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const size_t n = length - done < 256 ? length - done : 256;
    if (getentropy(bytes + done, n) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

namespace pellmire {

// The web build has no disk: export/disk_file.cpp is left out, and every export there is made in
// memory (ExportJob::memory), so this is never called. Leaving the disk's files out leaves out
// the safe file writing below them too.
std::unique_ptr<ExportFile> OpenDiskFile(const std::string& path, DurableBatch*, std::uint64_t,
                                         std::optional<FileIdentity>) {
  class NoFile final : public ExportFile {
   public:
    explicit NoFile(std::string target) : path_(std::move(target)) {}
    bool ok() const override { return false; }
    void Append(std::span<const std::uint8_t>) override {}
    void Flush() override {}
    void Finish() override {}
    WriteResult Commit() override { return WriteResult::Failure(path_, "the web module writes no files"); }

   private:
    std::string path_;
  };
  return std::make_unique<NoFile>(path);
}

}  // namespace pellmire
