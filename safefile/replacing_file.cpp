#include "safefile/replacing_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "safefile/durable_batch.h"
#include "safefile/file_layer.h"
#include "safefile/temp_files.h"

namespace pellmire {

namespace {

constexpr std::size_t kBufferSize = ReplacingFile::kFirstBufferSize;
// A file that outgrows the first buffer is written a megabyte at a time: a large animation then
// takes a few dozen writes, not hundreds, each of which locks the file in the kernel.
constexpr std::size_t kLargeBufferSize = 1024 * 1024;
constexpr int kNameTries = 100;  // 62^12 names: another user cannot take them all
constexpr int kMaxLinks = 40;    // as the kernel's own limit on links in a path

// The process's umask, read without changing it (umask() would, for a moment, for every thread).
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

// Kernel randomness drawn a few kilobytes at a time: one getrandom call for hundreds of names,
// each as unguessable to another user as if it had its own call. A forked child draws afresh,
// so it never repeats its parent's names.
struct RandomPool {
  std::mutex mutex;
  unsigned char bytes[4096] = {};
  std::size_t left = 0;
  RandomPool() {
    ::pthread_atfork(nullptr, nullptr, [] { Pool().left = 0; });
  }
  static RandomPool& Pool() {
    static RandomPool pool;
    return pool;
  }
};

bool KernelRandom(unsigned char* out, std::size_t n) {
  RandomPool& pool = RandomPool::Pool();
  const std::lock_guard lock(pool.mutex);
  if (pool.left < n) {
    std::size_t got = 0;
    while (got < sizeof pool.bytes) {
      const ssize_t r = ::getrandom(pool.bytes + got, sizeof pool.bytes - got, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    pool.left = sizeof pool.bytes;
  }
  unsigned char* from = pool.bytes + (sizeof pool.bytes - pool.left);
  std::copy(from, from + n, out);
  std::fill(from, from + n, static_cast<unsigned char>(0));  // each byte names one file only
  pool.left -= n;
  return true;
}

// A fresh temporary name into `name`, whose capacity kTempNameLength already holds: nothing is
// allocated, so the step that creates the file never waits for the heap.
constexpr std::size_t kTempNameLength = 10 + kTempRandomLength + 4;

void RandomName(std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[kTempRandomLength];
  if (!KernelRandom(random, sizeof random)) {
    // No kernel randomness: the clock and the address of a local still change from call to call.
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      reinterpret_cast<std::uintptr_t>(&x) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    for (unsigned char& r : random) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      r = static_cast<unsigned char>(x >> 56);
    }
  }
  name.assign(kTempPrefix);
  for (const unsigned char r : random) name.push_back(kLetters[r % 62]);
  name.append(kTempSuffix);
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name a descriptor of this process.
std::optional<int> DescriptorNumber(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (path.size() > n && path.compare(0, n, prefix) == 0 && path.size() - n < 6 &&
        path.find_first_not_of("0123456789", n) == std::string::npos) {
      return std::stoi(path.substr(n));
    }
  }
  return std::nullopt;
}

// Splits at the last slash: the folder ("." when there is none) and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target, DurableBatch* batch, std::uint64_t series,
                             std::optional<FileIdentity> keep)
    : target_(std::move(target)), batch_(batch), series_(series), keep_(keep) {
  if (target_.empty()) {
    Fail(ENOENT);
    return;
  }
  if (const auto n = DescriptorNumber(target_)) {
    fd_ = ::fcntl(*n, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) Fail(errno);
    inPlace_ = true;
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) IsKept(st);
    return;
  }
  // In a batch the walk through the links below finds what the target is; a single file looks
  // first, and so never opens the folder of a pipe or a device.
  struct stat followed {};
  if (batch_ == nullptr && ::stat(target_.c_str(), &followed) == 0 && !Replaceable(followed.st_mode)) return;
  try {
    if (!Resolve()) return;
    // Everything the file needs is had before it is created: once it exists nothing here throws,
    // and a constructor that throws (out of memory) leaves no file and no folder behind.
    buffer_.reserve(kBufferSize);
    // A new file the batch may name at once never needs a temporary name: it has none until it
    // is complete (then it takes its own). A numbered file that replaces one takes its name in
    // order, in the batch.
    const bool atOnce = series_ == 0 ? batch_ != nullptr && batch_->NamesNewFilesAtOnce()
                                     : batch_ != nullptr && batch_->LinksNewSeriesFilesAtOnce();
    if (!existed_ && atOnce) {
      CreateUnnamed();
    } else {
      CreateTemporary();
    }
  } catch (...) {
    Discard();
    CloseFolder();
    throw;
  }
}

// True, with the failure, when the file is the one never replaced.
bool ReplacingFile::IsKept(const struct stat& st) {
  if (!keep_ || !S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != *keep_) return false;
  error_ = "it is the input file, which is never overwritten";
  return true;
}

// True for a regular file; any other target is refused, or opened to be written in place.
bool ReplacingFile::Replaceable(mode_t mode) {
  if (S_ISREG(mode)) return true;
  if (S_ISDIR(mode)) {
    Fail(EISDIR);
    return false;
  }
  if (S_ISBLK(mode)) {
    error_ = "it is a block device, which is never overwritten";
    return false;
  }
  // A pipe, a terminal, /dev/null: there is nothing to replace, only something to write to.
  inPlace_ = true;
  if (const int e = CurrentFileLayer().OpenInPlace(target_, fd_); e != 0) {
    fd_ = -1;
    Fail(e);
  }
  return false;
}

// Follows links from the target to the folder and name where the file lands, relative to folder
// descriptors all the way, so that no path longer than the one given is ever built.
bool ReplacingFile::Resolve() {
  FileLayer& files = CurrentFileLayer();
  auto [folder, name] = SplitPath(target_);
  folderLent_ = batch_ != nullptr;
  const int opened = folderLent_ ? batch_->BorrowFolder(folder, folderFd_) : files.OpenFolder(folder, folderFd_);
  if (opened != 0) {
    folderFd_ = -1;
    folderLent_ = false;
    Fail(opened);
    return false;
  }
  for (int hops = 0;; ++hops) {
    if (name.empty() || name == "." || name == "..") {
      Fail(EISDIR);
      return false;
    }
    struct stat st {};
    if (::fstatat(folderFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;  // a new file
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        return false;
      }
      if (!S_ISREG(st.st_mode)) {
        Replaceable(st.st_mode);  // a pipe or a device the links led to
        return false;
      }
      if (IsKept(st)) return false;
      // A file the user may not write is not replaced behind their back.
      if (::faccessat(folderFd_, name.c_str(), W_OK, 0) != 0) {
        Fail(errno);
        return false;
      }
      existed_ = true;
      owner_ = st.st_uid;
      group_ = st.st_gid;
      mode_ = st.st_mode & 0777;  // never setuid, setgid or sticky
      break;
    }
    if (hops == kMaxLinks) {
      Fail(ELOOP);
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t got = ::readlinkat(folderFd_, name.c_str(), link.data(), link.size());
    if (got < 0 || static_cast<std::size_t>(got) >= link.size()) {
      Fail(got < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(static_cast<std::size_t>(got));
    auto [linkFolder, linkName] = SplitPath(link);
    int next = -1;
    if (link.find('/') == std::string::npos) {
      next = ::fcntl(folderFd_, F_DUPFD_CLOEXEC, 0);  // a name in the same folder
    } else {
      next = ::openat(linkFolder[0] == '/' ? AT_FDCWD : folderFd_, linkFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (next < 0) {
      Fail(errno);
      return false;
    }
    CloseFolder();
    folderFd_ = next;  // the file's own from here on
    name = linkName;
  }
  name_ = name;
  return true;
}

void ReplacingFile::CreateTemporary() {
  FileLayer& files = CurrentFileLayer();
  tempName_.reserve(kTempNameLength);
  const TempFileCreation creation;  // no signal between creating the file and registering it
  int error = EEXIST;
  for (int tries = 0; tries < kNameTries && error == EEXIST; ++tries) {
    RandomName(tempName_);
    error = files.CreateNew(folderFd_, tempName_, fd_);
  }
  if (error != 0) {
    fd_ = -1;
    tempName_.clear();
    Fail(error);
    return;
  }
  // Registered only once it is ours: a name another process took (EEXIST) is never removed.
  tempSlot_ = RegisterTempFile(folderFd_, tempName_.c_str());
}

void ReplacingFile::CreateUnnamed() {
  // Its final mode from the start: no one can open it before it has its name.
  if (CurrentFileLayer().CreateUnnamed(folderFd_, 0666 & ~CurrentUmask(), fd_) == 0) {
    unnamed_ = true;
    return;
  }
  fd_ = -1;
  CreateTemporary();  // no unnamed files here: a temporary name, as for any file
}

// The complete unnamed file takes its name, which it never replaces. When the name has been
// taken meanwhile (by another program, or by an earlier file of the batch still waiting for its
// group), it is given a temporary name instead and goes the batch's way as a file that replaces
// one: synced, then renamed. Past what may need memory (WillName, the temporary name's room)
// nothing here throws.
WriteResult ReplacingFile::NameUnnamed() {
  FileLayer& files = CurrentFileLayer();
  batch_->WillName(folderFd_);
  tempName_.reserve(kTempNameLength);  // the naming step below allocates nothing
  int e = batch_->Waiting(target_) ? EEXIST : files.Link(fd_, folderFd_, name_);
  if (e == 0) {
    e = files.Close(fd_);
    fd_ = -1;
    if (e != 0) {
      files.Remove(folderFd_, name_);  // ours: the name was free a moment ago
      Fail(e);
      return WriteResult::Failure(target_, error_);
    }
    committed_ = true;
    batch_->Named(target_);
    return WriteResult::Success(target_);
  }
  if (e != EEXIST) {
    Fail(e);
    Discard();
    return WriteResult::Failure(target_, error_);
  }
  if (!TakeTemporaryName()) return WriteResult::Failure(target_, error_);
  return Commit();
}

// The complete unnamed file, whose name was taken meanwhile, gets a temporary name and goes the
// batch's way as a file that replaces one: synced, then renamed. False, with the failure and the
// file discarded, when it cannot.
bool ReplacingFile::TakeTemporaryName() {
  FileLayer& files = CurrentFileLayer();
  int e = EEXIST;
  {
    const TempFileCreation creation;  // no signal between naming it and registering it
    for (int tries = 0; tries < kNameTries && e == EEXIST; ++tries) {
      RandomName(tempName_);
      e = files.Link(fd_, folderFd_, tempName_);
    }
    if (e == 0) tempSlot_ = RegisterTempFile(folderFd_, tempName_.c_str());
  }
  if (e != 0) {
    tempName_.clear();
    Fail(e);
    Discard();
    return false;
  }
  e = files.Close(fd_);
  fd_ = -1;
  if (e != 0) {
    Fail(e);
    Discard();
    return false;
  }
  unnamed_ = false;
  existed_ = true;  // it replaces what took the name: its data on the disk first
  return true;
}

// A complete new file of a series takes its name now, on the thread that wrote it, and closes
// its descriptor at once (the descriptor budget counts on it). A name taken meanwhile, or one an
// earlier file of the batch is still to take, makes it a file that replaces one instead, named in
// the series' order as today.
void ReplacingFile::LinkInSeries() {
  FileLayer& files = CurrentFileLayer();
  batch_->WillName(folderFd_);
  tempName_.reserve(kTempNameLength);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail(errno);
    Discard();
    return;
  }
  const int e = batch_->Waiting(target_) ? EEXIST : files.Link(fd_, folderFd_, name_);
  if (e == EEXIST) {
    TakeTemporaryName();
    return;
  }
  if (e != 0) {
    Fail(e);
    Discard();
    return;
  }
  linked_ = FileIdentity{st.st_dev, st.st_ino};
  unnamed_ = false;
  const int closed = files.Close(fd_);
  fd_ = -1;
  if (closed != 0) {
    Fail(closed);
    Discard();  // removes the name again: it still leads to this file
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) Discard();
  CloseFolder();
}

void ReplacingFile::CloseFolder() {
  if (folderFd_ < 0) return;
  if (folderLent_) {
    batch_->ReturnFolder(folderFd_);
  } else {
    CurrentFileLayer().Close(folderFd_);
  }
  folderFd_ = -1;
  folderLent_ = false;
}

void ReplacingFile::Fail(int error) {
  if (error_.empty()) error_ = std::strerror(error != 0 ? error : EIO);
}

void ReplacingFile::Append(std::span<const std::uint8_t> bytes) {
  if (!ok() || finished_ || bytes.empty()) return;
  if (buffer_.size() + bytes.size() > flushAt_) {
    Flush();
    if (flushAt_ < kLargeBufferSize) {
      try {
        buffer_.reserve(kLargeBufferSize);
        flushAt_ = kLargeBufferSize;
      } catch (const std::bad_alloc&) {
        // Short of memory: the first buffer does.
      }
    }
  }
  if (!ok()) return;
  if (bytes.size() >= flushAt_) {
    if (const int e = CurrentFileLayer().Write(fd_, bytes.data(), bytes.size()); e != 0) Fail(e);
    size_ += bytes.size();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ReplacingFile::Flush() {
  if (!ok() || finished_ || buffer_.empty()) return;
  if (const int e = CurrentFileLayer().Write(fd_, buffer_.data(), buffer_.size()); e != 0) Fail(e);
  size_ += buffer_.size();
  buffer_.clear();
}

void ReplacingFile::Discard() {
  FileLayer& files = CurrentFileLayer();
  if (fd_ >= 0) files.Close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) files.Remove(folderFd_, tempName_);
  tempName_.clear();
  if (linked_) RemoveIfStill(folderFd_, name_, *linked_);
  linked_.reset();
  ReleaseTempFile(tempSlot_);
  tempSlot_ = -1;
}

void ReplacingFile::Finish() {
  if (finished_ || committed_) return;
  Flush();
  finished_ = true;
  std::vector<std::uint8_t>().swap(buffer_);  // a complete file waiting for its name holds no buffer
  FileLayer& files = CurrentFileLayer();
  if (ok() && inPlace_) {
    const int e = files.Close(fd_);
    fd_ = -1;
    if (e != 0) Fail(e);
    return;
  }
  if (ok() && existed_) {
    struct stat made {};
    if (::fstat(fd_, &made) == 0 && (made.st_uid != owner_ || made.st_gid != group_)) {
      // Whoever writes, the file stays its owner's; a group the process cannot give is let go.
      if (made.st_uid != owner_) {
        if (const int e = files.Chown(fd_, owner_, group_); e != 0) Fail(e);
      } else {
        files.Chown(fd_, static_cast<uid_t>(-1), group_);
      }
    }
  }
  if (ok() && !unnamed_) {
    // Private until now; the final mode only once every byte is in.
    const int e = files.Chmod(fd_, existed_ ? mode_ : (0666 & ~CurrentUmask()));
    if (e != 0) Fail(e);
  }
  // In a batch the group's sync puts the data on the disk, before the group's renames.
  if (ok() && batch_ == nullptr) {
    if (const int e = files.Sync(fd_); e != 0) Fail(e);
  }
  if (ok() && !unnamed_) {  // an unnamed file is named through its descriptor
    const int e = files.Close(fd_);
    fd_ = -1;  // closed, whatever it answered
    if (e != 0) Fail(e);
  }
  if (ok() && unnamed_ && series_ != 0) LinkInSeries();
}

WriteResult ReplacingFile::Commit() {
  if (committed_) return WriteResult::Success(target_);
  Finish();
  if (ok() && inPlace_) {
    committed_ = true;
    return WriteResult::Success(target_);
  }
  FileLayer& files = CurrentFileLayer();
  if (ok() && unnamed_) return NameUnnamed();
  if (ok() && batch_ != nullptr) {
    batch_->Queue({target_, folderFd_, !folderLent_, tempName_, name_, tempSlot_, size_, series_, existed_, linked_});
    linked_.reset();  // the batch's now: it removes the file if an earlier one of the series fails
    folderFd_ = -1;  // the batch's now, with the temporary file and its slot
    folderLent_ = false;
    tempName_.clear();
    tempSlot_ = -1;
    committed_ = true;
    return WriteResult::Success(target_);
  }
  if (ok()) {
    if (const int e = files.Rename(folderFd_, tempName_, name_); e != 0) Fail(e);
  }
  if (!ok()) {
    Discard();
    return WriteResult::Failure(target_, error_);
  }
  tempName_.clear();
  ReleaseTempFile(tempSlot_);
  tempSlot_ = -1;
  committed_ = true;
  // The rename is on the disk once the folder is: only then is the new file sure to survive.
  if (const int e = files.Sync(folderFd_); e != 0) return WriteResult::Failure(target_, std::strerror(e));
  return WriteResult::Success(target_);
}

WriteResult ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, DurableBatch* batch) {
  ReplacingFile file(path, batch);
  file.Append(bytes);
  return file.Commit();
}

}  // namespace pellmire
