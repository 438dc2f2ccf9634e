#include "safefile/durable_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "safefile/file_layer.h"
#include "safefile/output_root.h"
#include "safefile/temp_files.h"

namespace pellmire {

namespace {

using QueuedFile = DurableBatch::QueuedFile;

// How many times its bounds a group may grow while the one before it is being settled.
constexpr std::size_t kFarPast = 4;

struct Folder {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  int users = 0;  // files being written into it or waiting in a group
};

struct Queued {
  QueuedFile file;
  dev_t dev = 0;
  ino_t folderIno = 0;
};

struct Waiter {
  std::string path;
  std::function<void(const WriteResult&)> done;
  bool ready = false;
  WriteResult result;
};

}  // namespace

struct DurableBatch::State {
  std::mutex mutex;  // guards everything below but `settling`
  DurableBatch::Limits limits;
  OutputRoot* root = nullptr;
  DurableBatch::Durability durability = DurableBatch::Durability::Every;
  // AtTheEnd: a descriptor of its own on each file system a file was queued on, for SyncWritten.
  std::vector<std::pair<dev_t, int>> endSyncs;
  int endSyncError = 0;  // why a file system could not be given one
  bool namesAtOnce = false;  // NameNewFilesAtOnce
  std::vector<Queued> group;
  std::uint64_t groupBytes = 0;
  std::set<std::pair<dev_t, ino_t>> groupFolders;
  std::size_t ownFolders = 0;  // descriptors of the group's files' own (where a link led)
  bool urgent = false;  // a queued file is missing from the signal handler's table
  std::unordered_map<std::string, int> waiting;         // target: its files queued or settling
  std::unordered_map<std::string, std::string> failed;  // target: why its last file failed
  std::deque<Waiter> waiters;
  std::unordered_map<std::string, Folder> folders;  // by the path the writers gave
  std::unordered_map<int, std::string> folderPaths;  // descriptor: its key in `folders`
  std::mutex settling;  // one group settles at a time, in the order the groups filled
  // Series in which a file failed, read and written by the group being settled (under `settling`).
  std::set<std::uint64_t> brokenSeries;
  std::atomic<std::uint64_t> lastSeries{0};
};

namespace {

using State = DurableBatch::State;

// Past its bounds `times` over.
bool Past(const State& s, std::size_t times) {
  return s.urgent || s.group.size() >= times * s.limits.files || s.groupBytes >= times * s.limits.bytes ||
         s.groupFolders.size() + s.ownFolders >= times * s.limits.folders;
}

bool Full(const State& s) { return Past(s, 1); }

WriteResult OutcomeOf(const State& s, const std::string& path) {
  const auto it = s.failed.find(path);
  return it == s.failed.end() ? WriteResult::Success(path) : WriteResult::Failure(path, it->second);
}

// Runs the waiters at the front that have their answer; the rest wait for the ones before them.
void Deliver(State& s) {
  while (!s.waiters.empty() && s.waiters.front().ready) {
    Waiter w = std::move(s.waiters.front());
    s.waiters.pop_front();
    w.done(w.result);
  }
}

// The error of a file not named because an earlier file of its series failed.
constexpr int kAfterAFailure = -1;

std::string Reason(int error) {
  if (error == kAfterAFailure) return DurableBatch::kAfterEarlierFailure;
  return std::strerror(error != 0 ? error : EIO);
}

// The room a group's settling needs, had before the group is taken: settling itself allocates
// nothing, so running out of memory can never stop it between two of its files.
struct Scratch {
  std::vector<int> errors;                        // each file's errno value, 0 while it is fine
  std::vector<bool> renamed;
  std::vector<std::pair<dev_t, int>> devices;     // one folder descriptor on each file system
  std::vector<std::pair<ino_t, int>> folderSyncs;  // a folder's fsync outcome, by inode
  std::vector<std::uint64_t> broken;               // series broken in this group
  explicit Scratch(std::size_t n) : errors(n, 0), renamed(n, false) {
    devices.reserve(n);
    folderSyncs.reserve(n);
    broken.reserve(n);
  }
};

template <typename Key>
int* Find(std::vector<std::pair<Key, int>>& pairs, Key key) {
  for (auto& [k, v] : pairs) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A file that had no name to replace takes its name only if that is still so. A file that has
// appeared there meanwhile (or a file system that cannot tell) makes it a file that replaces one:
// its data is put on the disk first.
int RenameNew(FileLayer& files, const QueuedFile& f) noexcept {
  const int e = files.RenameNew(f.folderFd, f.tempName, f.name);
  if (e != EEXIST && e != EINVAL && e != ENOSYS) return e;
  if (const int synced = files.SyncNamed(f.folderFd, f.tempName); synced != 0) return synced;
  return files.Rename(f.folderFd, f.tempName, f.name);
}

// Steps 1 to 3 of durable_batch.h for one group; leaves in scratch.errors why each file failed
// (0 when it is in its place and on the disk).
void SettleGroup(const std::vector<Queued>& group, const std::set<std::uint64_t>& brokenBefore,
                 DurableBatch::Durability durability, Scratch& scratch) noexcept {
  FileLayer& files = CurrentFileLayer();
  std::vector<int>& errors = scratch.errors;
  for (const Queued& q : group) {
    if (Find(scratch.devices, q.dev) == nullptr) scratch.devices.emplace_back(q.dev, q.file.folderFd);
  }

  // The data, before any name changes: every file's, or only those that replace a file (one
  // fsync where a file system has just one of them).
  const bool every = durability == DurableBatch::Durability::Every;
  const auto mustSync = [&](const Queued& q) { return !q.file.linked && (every || q.file.replaces); };
  for (const auto& [dev, fd] : scratch.devices) {
    std::size_t toSync = 0;
    for (const Queued& q : group) toSync += q.dev == dev && mustSync(q) ? 1u : 0u;
    if (toSync == 0 || ((every || toSync > 1) && files.SyncFileSystem(fd) == 0)) continue;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i].dev != dev || !mustSync(group[i])) continue;
      if (const int e = files.SyncNamed(group[i].file.folderFd, group[i].file.tempName); e != 0) errors[i] = e;
    }
  }

  // The names, in the order the files were committed (the last of two to one target wins); in a
  // series, none after the first that failed.
  const auto broken = [&](std::uint64_t series) {
    return series != 0 && (brokenBefore.count(series) != 0 ||
                           std::find(scratch.broken.begin(), scratch.broken.end(), series) != scratch.broken.end());
  };
  for (std::size_t i = 0; i < group.size(); ++i) {
    const QueuedFile& f = group[i].file;
    if (errors[i] == 0 && broken(f.series)) errors[i] = kAfterAFailure;
    if (f.linked) {  // named already: it stays, or goes again after an earlier failure
      if (errors[i] == 0) {
        scratch.renamed[i] = true;
      } else {
        RemoveIfStill(f.folderFd, f.name, *f.linked);
      }
      continue;
    }
    if (errors[i] == 0) {
      if (const int e = every || f.replaces ? files.Rename(f.folderFd, f.tempName, f.name) : RenameNew(files, f); e != 0) {
        errors[i] = e;
      } else {
        scratch.renamed[i] = true;
      }
    }
    if (!scratch.renamed[i]) {
      files.Remove(f.folderFd, f.tempName);
      if (f.series != 0 && !broken(f.series)) scratch.broken.push_back(f.series);
    }
    ReleaseTempFile(f.tempSlot);
  }

  // The renames: only now is each new file sure to survive.
  for (const auto& [dev, fd] : scratch.devices) {
    if (!every) break;  // no old file depends on them
    bool renamedHere = false;
    for (std::size_t i = 0; i < group.size() && !renamedHere; ++i) renamedHere = scratch.renamed[i] && group[i].dev == dev;
    if (!renamedHere || files.SyncFileSystem(fd) == 0) continue;
    scratch.folderSyncs.clear();
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!scratch.renamed[i] || group[i].dev != dev) continue;
      int* synced = Find(scratch.folderSyncs, group[i].folderIno);
      if (synced == nullptr) {
        scratch.folderSyncs.emplace_back(group[i].folderIno, files.Sync(group[i].file.folderFd));
        synced = &scratch.folderSyncs.back().second;
      }
      if (*synced != 0) errors[i] = *synced;
    }
  }

  for (const Queued& q : group) {
    if (q.file.ownsFolder) files.Close(q.file.folderFd);
  }
}

void CloseUnusedFolders(State& s) {
  for (auto it = s.folders.begin(); it != s.folders.end();) {
    if (it->second.users > 0) {
      ++it;
      continue;
    }
    CurrentFileLayer().Close(it->second.fd);
    s.folderPaths.erase(it->second.fd);
    it = s.folders.erase(it);
  }
}

void ReturnFolderLocked(State& s, int fd) {
  const auto path = s.folderPaths.find(fd);
  if (path == s.folderPaths.end()) {
    CurrentFileLayer().Close(fd);
    return;
  }
  --s.folders[path->second].users;
}

// Records the settled group's outcomes and answers its waiters. The group's files are on the
// disk or gone by then; running out of memory here would leave waiters unanswered, so it ends
// the process (std::terminate) instead of returning with the batch half told.
void Record(State& s, const std::vector<Queued>& group, const Scratch& scratch) noexcept {
  s.brokenSeries.insert(scratch.broken.begin(), scratch.broken.end());
  const std::vector<int>& errors = scratch.errors;
  const std::lock_guard lock(s.mutex);
  for (std::size_t i = 0; i < group.size(); ++i) {
    const std::string& target = group[i].file.target;
    if (errors[i] == 0) {
      s.failed.erase(target);
    } else {
      s.failed[target] = Reason(errors[i]);
    }
    if (const auto it = s.waiting.find(target); it != s.waiting.end() && --it->second <= 0) s.waiting.erase(it);
    if (!group[i].file.ownsFolder) ReturnFolderLocked(s, group[i].file.folderFd);
  }
  CloseUnusedFolders(s);
  for (Waiter& w : s.waiters) {
    if (w.ready || s.waiting.count(w.path) != 0) continue;
    w.ready = true;
    w.result = OutcomeOf(s, w.path);
  }
  Deliver(s);
}

// Takes the group and settles it, under `settling`; then answers its waiters. Out of memory
// before the group is taken, it throws and leaves the group queued.
void SettleTaken(State& s, bool onlyIfFull) {
  std::vector<Queued> group;
  std::optional<Scratch> scratch;
  {
    const std::lock_guard lock(s.mutex);
    if (onlyIfFull && !Full(s)) return;
    scratch.emplace(s.group.size());
    group.swap(s.group);
    s.groupBytes = 0;
    s.groupFolders.clear();
    s.ownFolders = 0;
    s.urgent = false;
  }
  SettleGroup(group, s.brokenSeries, s.durability, *scratch);
  Record(s, group, *scratch);
}

// Settles every queued file, after any group being settled now.
void SettleAll(State& s) {
  const std::lock_guard order(s.settling);
  SettleTaken(s, false);
}

// A full group is settled by the thread that filled it, while the others go on writing. When a
// group is already being settled, the next one keeps filling and that thread settles it too once
// it is done; only a group far past its bounds makes the writers wait (`mustWait`).
void SettleFull(State& s, bool mustWait) {
  std::unique_lock order(s.settling, std::defer_lock);
  if (mustWait) {
    order.lock();
  } else if (!order.try_lock()) {
    return;
  }
  for (;;) {
    SettleTaken(s, true);
    const std::lock_guard lock(s.mutex);
    if (!Full(s)) return;
  }
}

// AtTheEnd: a descriptor of its own on the file system of `folderFd` (the folder may be closed
// long before the end), had once per file system. Under the lock.
void KeepForTheEnd(State& s, dev_t dev, int folderFd) {
  if (s.durability != DurableBatch::Durability::AtTheEnd || Find(s.endSyncs, dev) != nullptr) return;
  s.endSyncs.reserve(s.endSyncs.size() + 1);
  if (const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0); fd >= 0) {
    s.endSyncs.emplace_back(dev, fd);
  } else if (s.endSyncError == 0) {
    s.endSyncError = errno;
  }
}

}  // namespace

void DurableBatch::NameNewFilesAtOnce() { s_->namesAtOnce = s_->durability != Durability::Every; }

bool DurableBatch::NamesNewFilesAtOnce() const { return s_->namesAtOnce; }

bool DurableBatch::LinksNewSeriesFilesAtOnce() const { return s_->durability != Durability::Every; }

bool DurableBatch::Waiting(const std::string& target) const {
  const std::lock_guard lock(s_->mutex);
  return s_->waiting.count(target) != 0;
}

void DurableBatch::WillName(int folderFd) {
  State& s = *s_;
  if (s.durability != Durability::AtTheEnd) return;
  struct stat st {};
  if (::fstat(folderFd, &st) != 0) {
    const std::lock_guard lock(s.mutex);
    if (s.endSyncError == 0) s.endSyncError = errno;
    return;
  }
  const std::lock_guard lock(s.mutex);
  KeepForTheEnd(s, st.st_dev, folderFd);
}

void DurableBatch::Named(const std::string& target) {
  const std::lock_guard lock(s_->mutex);
  s_->failed.erase(target);
}

DurableBatch::DurableBatch() : DurableBatch(Limits{}) {}

DurableBatch::DurableBatch(Limits limits, OutputRoot* root, Durability durability) : s_(std::make_unique<State>()) {
  s_->limits = limits;
  s_->root = root;
  s_->durability = durability;
}

DurableBatch::~DurableBatch() {
  SettleAll(*s_);
  const std::lock_guard lock(s_->mutex);
  CloseUnusedFolders(*s_);
  for (const auto& [dev, fd] : s_->endSyncs) ::close(fd);
}

void DurableBatch::Settle() { SettleAll(*s_); }

int DurableBatch::SyncWritten() {
  State& s = *s_;
  const std::lock_guard order(s.settling);
  SettleTaken(s, false);
  int first = s.endSyncError;
  for (const auto& [dev, fd] : s.endSyncs) {
    if (const int e = CurrentFileLayer().SyncFileSystem(fd); e != 0 && first == 0) first = e;
  }
  return first;
}

std::uint64_t DurableBatch::NewSeries() { return s_->lastSeries.fetch_add(1) + 1; }

void DurableBatch::WhenSettled(const std::string& path, std::function<void(const WriteResult&)> done) {
  State& s = *s_;
  const std::lock_guard lock(s.mutex);
  Waiter w{path, std::move(done), false, WriteResult{}};
  if (s.waiting.count(path) == 0) {
    w.ready = true;
    w.result = OutcomeOf(s, path);
  }
  s.waiters.push_back(std::move(w));
  Deliver(s);
}

int DurableBatch::BorrowFolder(const std::string& path, int& fd) {
  State& s = *s_;
  {
    const std::lock_guard lock(s.mutex);
    if (const auto it = s.folders.find(path); it != s.folders.end()) {
      ++it->second.users;
      fd = it->second.fd;
      return 0;
    }
  }
  FileLayer& files = CurrentFileLayer();
  int opened = -1;
  const std::optional<std::string> below = s.root != nullptr ? s.root->Below(path) : std::nullopt;
  if (const int e = below ? s.root->OpenFolder(*below, false, opened) : files.OpenFolder(path, opened); e != 0) {
    fd = -1;
    return e;
  }
  struct stat st {};
  if (::fstat(opened, &st) != 0) {
    const int e = errno;
    files.Close(opened);
    fd = -1;
    return e;
  }
  const std::lock_guard lock(s.mutex);
  auto it = s.folders.find(path);
  if (it != s.folders.end()) {
    files.Close(opened);  // another thread opened it meanwhile
  } else {
    try {
      it = s.folders.emplace(path, Folder{opened, st.st_dev, st.st_ino, 0}).first;
      try {
        s.folderPaths[opened] = path;
      } catch (...) {
        s.folders.erase(it);
        throw;
      }
    } catch (...) {
      files.Close(opened);  // out of memory: not kept, so not left open
      throw;
    }
  }
  ++it->second.users;
  fd = it->second.fd;
  return 0;
}

void DurableBatch::ReturnFolder(int fd) {
  State& s = *s_;
  const std::lock_guard lock(s.mutex);
  ReturnFolderLocked(s, fd);
  // Files named at once never settle a group, which is where unused folders are closed otherwise.
  if (s.folders.size() > s.limits.folders) CloseUnusedFolders(s);
}

void DurableBatch::Queue(QueuedFile file) {
  State& s = *s_;
  Queued q;
  bool known = false;
  if (!file.ownsFolder) {
    const std::lock_guard lock(s.mutex);
    if (const auto path = s.folderPaths.find(file.folderFd); path != s.folderPaths.end()) {
      const Folder& f = s.folders[path->second];
      q.dev = f.dev;
      q.folderIno = f.ino;
      known = true;
    }
  }
  if (!known) {
    struct stat st {};
    if (::fstat(file.folderFd, &st) == 0) {
      q.dev = st.st_dev;
      q.folderIno = st.st_ino;
    }
  }
  q.file = std::move(file);  // until it is in the group, the writer still holds the file as its own
  bool full = false, farPast = false;
  {
    const std::lock_guard lock(s.mutex);
    // What can run out of memory comes first; from the push on, the file is the batch's.
    if (s.group.size() == s.group.capacity()) s.group.reserve(std::max<std::size_t>(64, 2 * s.group.capacity()));
    KeepForTheEnd(s, q.dev, q.file.folderFd);
    s.groupFolders.emplace(q.dev, q.folderIno);
    ++s.waiting[q.file.target];
    s.group.push_back(std::move(q));
    const QueuedFile& queued = s.group.back().file;
    s.groupBytes += queued.size;
    if (queued.ownsFolder) ++s.ownFolders;
    if (queued.tempSlot < 0 && !queued.linked) s.urgent = true;  // a signal would miss it: settle it at once
    full = Full(s);
    farPast = Past(s, kFarPast);
  }
  if (!full) return;
  try {
    SettleFull(s, farPast);
  } catch (const std::bad_alloc&) {
    // No room to settle the group now: it stays queued for the next file or the batch's end.
  }
}

}  // namespace pellmire
