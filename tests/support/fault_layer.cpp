/*
 * Stands between a writer and the real file calls: each operation is first noted in a shared log,
 * then either fails as a matching fault says or goes on to the real layer. Note does the logging
 * and matching for them all, and Failed turns a match into an errno value or an exception. The
 * log, the faults and the table of open descriptors share one mutex, which most operations release
 * before the real call so that threads do not wait on each other's disk work. Descriptors enter
 * the table when opened and leave it in Close, which lets later calls on a bare descriptor be
 * logged under a file's name.
 */
#include "tests/support/fault_layer.h"

#include <algorithm>
#include <new>

#include "safefile/temp_files.h"

namespace pellmire::testing_support {

namespace {

// Sync and SyncNamed share the word "fsync", so the text alone cannot tell them apart; the
// operation is kept beside it in ops_ for filtering.
const char* Word(FileOp op) {
  switch (op) {
    case FileOp::OpenFolder: return "open folder";
    case FileOp::CreateNew: return "create";
    case FileOp::OpenInPlace: return "open";
    case FileOp::Write: return "write";
    case FileOp::Chown: return "chown";
    case FileOp::Chmod: return "chmod";
    case FileOp::Sync: return "fsync";
    case FileOp::SyncFileSystem: return "syncfs";
    case FileOp::SyncNamed: return "fsync";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Remove: return "remove";
    case FileOp::CreateUnnamed: return "create";
    case FileOp::Link: return "link";
  }
  return "?";
}

}  // namespace

FaultLayer& FaultLayer::Fail(FileFault fault) {
  const std::lock_guard lock(mutex_);
  // Order matters: Note takes the first match, so a narrow fault must be added before a broad one
  // for the same operation. Growing the vector can also move its elements, and Write and Close use
  // a fault after releasing the lock, so add faults before the writer starts.
  faults_.push_back(std::move(fault));
  return *this;
}

std::vector<std::string> FaultLayer::Calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FaultLayer::Calls(std::initializer_list<FileOp> ops) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    // calls_ and ops_ grow together in Note, so index i is the same call in both.
    if (std::find(ops.begin(), ops.end(), ops_[i]) != ops.end()) chosen.push_back(calls_[i]);
  }
  return chosen;
}

std::vector<std::string> FaultLayer::Created() const {
  const std::lock_guard lock(mutex_);
  return created_;
}

std::size_t FaultLayer::OpenCount() const {
  const std::lock_guard lock(mutex_);
  return open_.size();
}

// Called with the lock held. A call on a descriptor concerns the file opened there; a call on a
// name concerns that name, and the created file of that name if there is one.
const FileFault* FaultLayer::Note(FileOp op, int fd, const std::string& name) {
  std::string subject = name;
  int created = 0;
  if (name.empty()) {
    const auto it = open_.find(fd);
    // A descriptor missing from the table is logged as "folder" with number 0, which no fault with
    // a file number matches.
    subject = it != open_.end() ? it->second.subject : "folder";
    created = it != open_.end() ? it->second.created : 0;
  } else if (op == FileOp::CreateNew) {
    // A create that fails adds nothing to created_, so the next attempt gets the same number: with
    // one file made, a fault on file 2 fails every further create.
    created = static_cast<int>(created_.size()) + 1;  // the number it gets if it is made
  } else if (const auto it = std::find(created_.begin(), created_.end(), name); it != created_.end()) {
    created = static_cast<int>(it - created_.begin()) + 1;
  }
  calls_.push_back(op == FileOp::SyncFileSystem || op == FileOp::OpenFolder ? Word(op) : std::string(Word(op)) + " " + subject);
  ops_.push_back(op);
  // An unset file (0) or empty name places no restriction, so a fault with neither meets every
  // call of its operation.
  for (const FileFault& f : faults_) {
    if (f.op != op) continue;
    if (f.file > 0 && f.file != created) continue;
    if (!f.name.empty() && f.name != subject) continue;
    return &f;
  }
  return nullptr;
}

int FaultLayer::Failed(const FileFault& fault) {
  if (fault.outOfMemory) throw std::bad_alloc();
  return fault.error;
}

int FaultLayer::OpenFolder(const std::string& path, int& fd) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::OpenFolder, -1, path)) {
      fd = -1;
      return Failed(*f);
    }
  }
  const int e = real_.OpenFolder(path, fd);
  if (e == 0) {
    const std::lock_guard lock(mutex_);
    open_[fd] = Open{"folder", 0, 0};
  }
  return e;
}

// Under one lock from the note to the count, so that files made on several threads at once are
// numbered as the faults saw them.
int FaultLayer::CreateNew(int folderFd, const std::string& name, int& fd) {
  const std::lock_guard lock(mutex_);
  if (const FileFault* f = Note(FileOp::CreateNew, folderFd, name)) {
    fd = -1;
    return Failed(*f);
  }
  const int e = real_.CreateNew(folderFd, name, fd);
  if (e == 0) {
    created_.push_back(name);
    open_[fd] = Open{name, static_cast<int>(created_.size()), 0};
  }
  return e;
}

int FaultLayer::OpenInPlace(const std::string& path, int& fd) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::OpenInPlace, -1, path)) {
      fd = -1;
      return Failed(*f);
    }
  }
  const int e = real_.OpenInPlace(path, fd);
  if (e == 0) {
    const std::lock_guard lock(mutex_);
    open_[fd] = Open{path, 0, 0};
  }
  return e;
}

int FaultLayer::Write(int fd, const std::uint8_t* data, std::size_t n) {
  // Runs before the lock is taken, so the callback may itself call Calls() or Created(); the mutex
  // is not recursive. The write is not in the log yet at that point.
  if (beforeWrite) beforeWrite(fd);
  std::size_t allowed = n;
  const FileFault* fault = nullptr;
  {
    const std::lock_guard lock(mutex_);
    fault = Note(FileOp::Write, fd, "");
    if (fault != nullptr) {
      const std::size_t written = open_.count(fd) != 0 ? open_[fd].written : 0;
      // With writtenFirst 100, 60 bytes already written and n 80, 40 bytes go to disk and the call
      // then fails; the next write finds 100 written and puts down nothing. The comparison keeps
      // the unsigned subtraction from wrapping.
      allowed = std::min(n, fault->writtenFirst > written ? fault->writtenFirst - written : 0);
    }
  }
  if (allowed > 0) {
    // A real error outranks the planned one, and the bytes are then not counted.
    if (const int e = real_.Write(fd, data, allowed); e != 0) return e;
    const std::lock_guard lock(mutex_);
    // Looked up with find, since indexing would add an entry for an unknown descriptor and raise
    // OpenCount.
    if (const auto it = open_.find(fd); it != open_.end()) it->second.written += allowed;
  }
  return fault != nullptr ? Failed(*fault) : 0;
}

int FaultLayer::Chown(int fd, uid_t owner, gid_t group) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Chown, fd, "")) return Failed(*f);
  }
  return real_.Chown(fd, owner, group);
}

int FaultLayer::Chmod(int fd, mode_t mode) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Chmod, fd, "")) return Failed(*f);
  }
  return real_.Chmod(fd, mode);
}

int FaultLayer::Sync(int fd) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Sync, fd, "")) return Failed(*f);
  }
  return real_.Sync(fd);
}

int FaultLayer::SyncFileSystem(int fd) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::SyncFileSystem, fd, "")) return Failed(*f);
  }
  return real_.SyncFileSystem(fd);
}

int FaultLayer::SyncNamed(int folderFd, const std::string& name) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::SyncNamed, folderFd, name)) return Failed(*f);
  }
  return real_.SyncNamed(folderFd, name);
}

// The descriptor is released whatever the fault says, as close(2) releases it even when it fails.
int FaultLayer::Close(int fd) {
  const FileFault* fault = nullptr;
  {
    const std::lock_guard lock(mutex_);
    fault = Note(FileOp::Close, fd, "");
    // Erased after Note, which needs the subject, and before the real close: once that returns,
    // another thread may be given the same number, and a late erase would drop its entry.
    open_.erase(fd);
  }
  // Runs before Failed, which may throw, so the descriptor is not leaked.
  const int e = real_.Close(fd);
  return fault != nullptr ? Failed(*fault) : e;
}

int FaultLayer::Rename(int folderFd, const std::string& from, const std::string& to) {
  if (const int e = RenameFault(folderFd, from, to); e != 0) return e;
  return real_.Rename(folderFd, from, to);
}

int FaultLayer::RenameNew(int folderFd, const std::string& from, const std::string& to) {
  if (const int e = RenameFault(folderFd, from, to); e != 0) return e;
  return real_.RenameNew(folderFd, from, to);
}

// Shared by Rename and RenameNew, so one fault covers both. A fault matching the old name is
// looked for first, then one on the new name.
int FaultLayer::RenameFault(int folderFd, const std::string& from, const std::string& to) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Rename, folderFd, from)) return Failed(*f);
    // A fault on a name also meets the rename onto that name: the target's name is what a test
    // knows in advance, the temporary name is random.
    for (const FileFault& f : faults_) {
      if (f.op == FileOp::Rename && !f.name.empty() && f.name == to) return Failed(f);
    }
  }
  return 0;
}

int FaultLayer::Remove(int folderFd, const std::string& name) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Remove, folderFd, name)) return Failed(*f);
  }
  return real_.Remove(folderFd, name);
}

int FaultLayer::CreateUnnamed(int folderFd, mode_t mode, int& fd) {
  fd = -1;
  // Returns before Note, so a refused attempt leaves no trace in Calls().
  if (!unnamedFiles) return EOPNOTSUPP;
  const std::lock_guard lock(mutex_);
  if (const FileFault* f = Note(FileOp::CreateUnnamed, folderFd, "unnamed")) return Failed(*f);
  const int e = CreateUnnamedFile(folderFd, mode, fd);
  // Number 0 keeps faults with a file number away from writes to this descriptor; they can be
  // picked by the name "unnamed".
  if (e == 0) open_[fd] = Open{"unnamed", 0, 0};
  return e;
}

// A file named under a temporary name counts as created then, for the faults and Created().
int FaultLayer::Link(int fd, int folderFd, const std::string& name) {
  {
    const std::lock_guard lock(mutex_);
    if (const FileFault* f = Note(FileOp::Link, folderFd, name)) return Failed(*f);
  }
  const int e = LinkUnnamedFile(fd, folderFd, name);
  // True only when the name starts with the prefix, so a file linked straight to its final name
  // does not appear in Created().
  if (e == 0 && name.rfind(kTempPrefix, 0) == 0) {
    const std::lock_guard lock(mutex_);
    created_.push_back(name);
  }
  return e;
}

}  // namespace pellmire::testing_support
