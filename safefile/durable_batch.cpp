#include "safefile/durable_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "safefile/file_layer.h"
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

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Steps 1 to 3 of durable_batch.h for one group; returns why each file failed ("" when it is in its
// place and on the disk).
std::vector<std::string> SettleGroup(const std::vector<Queued>& group) {
  FileLayer& files = CurrentFileLayer();
  std::vector<std::string> why(group.size());
  std::map<dev_t, int> devices;  // one descriptor on each file system
  for (const Queued& q : group) devices.emplace(q.dev, q.file.folderFd);

  // The data, before any name changes.
  for (const auto& [dev, fd] : devices) {
    if (files.SyncFileSystem(fd) == 0) continue;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i].dev != dev) continue;
      if (const int e = files.SyncNamed(group[i].file.folderFd, group[i].file.tempName); e != 0) why[i] = Reason(e);
    }
  }

  // The names, in the order the files were committed (the last of two to one target wins).
  std::map<dev_t, int> renamedOn;
  std::vector<bool> renamed(group.size(), false);
  for (std::size_t i = 0; i < group.size(); ++i) {
    const QueuedFile& f = group[i].file;
    if (why[i].empty()) {
      if (const int e = files.Rename(f.folderFd, f.tempName, f.name); e != 0) {
        why[i] = Reason(e);
      } else {
        renamed[i] = true;
        renamedOn.emplace(group[i].dev, f.folderFd);
      }
    }
    if (!renamed[i]) files.Remove(f.folderFd, f.tempName);
    ReleaseTempFile(f.tempSlot);
  }

  // The renames: only now is each new file sure to survive.
  for (const auto& [dev, fd] : renamedOn) {
    if (files.SyncFileSystem(fd) == 0) continue;
    std::map<ino_t, int> folderSync;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!renamed[i] || group[i].dev != dev) continue;
      auto it = folderSync.find(group[i].folderIno);
      if (it == folderSync.end()) it = folderSync.emplace(group[i].folderIno, files.Sync(group[i].file.folderFd)).first;
      if (it->second != 0) why[i] = Reason(it->second);
    }
  }

  for (const Queued& q : group) {
    if (q.file.ownsFolder) files.Close(q.file.folderFd);
  }
  return why;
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

// Takes the group and settles it, under `settling`; then answers its waiters.
void SettleTaken(State& s, bool onlyIfFull) {
  std::vector<Queued> group;
  {
    const std::lock_guard lock(s.mutex);
    if (onlyIfFull && !Full(s)) return;
    group.swap(s.group);
    s.groupBytes = 0;
    s.groupFolders.clear();
    s.ownFolders = 0;
    s.urgent = false;
  }
  const std::vector<std::string> why = SettleGroup(group);

  const std::lock_guard lock(s.mutex);
  for (std::size_t i = 0; i < group.size(); ++i) {
    const std::string& target = group[i].file.target;
    if (why[i].empty()) {
      s.failed.erase(target);
    } else {
      s.failed[target] = why[i];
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

}  // namespace

DurableBatch::DurableBatch() : DurableBatch(Limits{}) {}

DurableBatch::DurableBatch(Limits limits) : s_(std::make_unique<State>()) { s_->limits = limits; }

DurableBatch::~DurableBatch() {
  SettleAll(*s_);
  const std::lock_guard lock(s_->mutex);
  CloseUnusedFolders(*s_);
}

void DurableBatch::Settle() { SettleAll(*s_); }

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
  if (const int e = files.OpenFolder(path, opened); e != 0) {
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
  const auto [it, added] = s.folders.try_emplace(path, Folder{opened, st.st_dev, st.st_ino, 0});
  if (added) {
    s.folderPaths[opened] = path;
  } else {
    files.Close(opened);  // another thread opened it meanwhile
  }
  ++it->second.users;
  fd = it->second.fd;
  return 0;
}

void DurableBatch::ReturnFolder(int fd) {
  State& s = *s_;
  const std::lock_guard lock(s.mutex);
  ReturnFolderLocked(s, fd);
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
  q.file = std::move(file);
  bool full = false, farPast = false;
  {
    const std::lock_guard lock(s.mutex);
    ++s.waiting[q.file.target];
    s.groupBytes += q.file.size;
    s.groupFolders.emplace(q.dev, q.folderIno);
    if (q.file.ownsFolder) ++s.ownFolders;
    if (q.file.tempSlot < 0) s.urgent = true;  // a signal would miss it: settle it at once
    s.group.push_back(std::move(q));
    full = Full(s);
    farPast = Past(s, kFarPast);
  }
  if (full) SettleFull(s, farPast);
}

}  // namespace pellmire
