// Many files made durable together: one file system sync for a group of files, not one per file.
//
// A ReplacingFile given a DurableBatch closes its complete temporary file on Commit and queues it
// in the batch. A full group (DurableBatch::Limits), or the end of the batch, settles what is
// queued:
//   1. the data of every file of the group is put on the disk: one syncfs per file system (where
//      that fails, one fsync per file, and a file whose own sync fails fails alone);
//   2. only then is each file renamed over its target, so a file is on the disk before it takes
//      its name: a power cut leaves the old file or the complete new one;
//   3. the renames are put on the disk: one more syncfs per file system (where that fails, one
//      fsync per folder).
// A file that fails anywhere is not renamed (or, past step 2, reported as not safely on the
// disk), its temporary file is removed, and its failure carries its target's path. Queued files
// stay in the signal handler's table until they are renamed, so SIGINT, SIGTERM and SIGHUP still
// remove every one of them.
//
// How much of that a batch does is its Durability. Every (the default) is the above. Replaced
// syncs only what a crash could lose: in step 1 only the files that replace an existing file
// (one fsync where a file system has one such file in the group), and no step 3. A new file is
// renamed without a sync, with a rename that never replaces: a name that appears after it was
// looked at makes the file one that replaces it, synced before its own rename. So a power cut
// never leaves an existing file replaced by an empty or partial one, but may lose new files and
// the latest renames (the old files stay). AtTheEnd is Replaced, plus SyncWritten: everything the
// batch wrote, with its folders, put on the disk with one syncfs per file system at the end.
//
// Commit then answers for the file's writing only; what came of its renaming is had from
// WhenSettled, in the order the questions were asked. A file written without a batch is renamed
// and synced by Commit itself.
//
// The batch also keeps each output folder open once for all the files written into it, instead
// of opening it again for every file.
//
// Make one for the writing and end it after every writer is done; any thread may commit files
// into it meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "safefile/file_identity.h"
#include "safefile/write_result.h"

namespace pellmire {

class OutputRoot;

class DurableBatch {
 public:
  // How much waits for its group's sync: few enough temporary files that a killed run leaves
  // little behind, and few enough open folders and queued bytes to stay well within the limits.
  struct Limits {
    std::size_t files = 256;
    std::uint64_t bytes = std::uint64_t{32} << 20;
    std::size_t folders = 64;
  };

  enum class Durability { Every, Replaced, AtTheEnd };

  DurableBatch();
  // `root`, when given, outlives the batch: every folder below it is opened through it
  // (safefile/output_root.h), never by its path.
  explicit DurableBatch(Limits limits, OutputRoot* root = nullptr, Durability durability = Durability::Every);
  ~DurableBatch();  // settles everything still queued
  DurableBatch(const DurableBatch&) = delete;
  DurableBatch& operator=(const DurableBatch&) = delete;

  // Settles every file queued so far, and runs the WhenSettled calls that were waiting for them.
  void Settle();
  // Settles, and with AtTheEnd puts every file the batch has renamed, and its folder, on the
  // disk: one syncfs per file system. 0, or the errno value of the first sync that failed.
  int SyncWritten();

  // A new series: files queued in it take their names in the order they were queued, and after
  // the first of them that fails (its sync or its rename) none of the later ones does; those are
  // removed and fail too. For numbered files, so that a failure leaves the old files plus exactly
  // the new ones before it.
  std::uint64_t NewSeries();
  // The reason of a file of a series not named because an earlier one failed.
  static constexpr const char* kAfterEarlierFailure = "not put in place: an earlier file of the same export failed";

  // Runs `done` with the outcome of the file last committed to `path` (the target exactly as it
  // was given to the writer) once that file is renamed or has failed: at once if it is not
  // waiting in a group, else on the thread that settles its group. The calls run one at a time,
  // in the order WhenSettled was called, so a later file is never reported before an earlier
  // one; `done` must not call into the batch.
  void WhenSettled(const std::string& path, std::function<void(const WriteResult&)> done);

  // What a ReplacingFile hands to its batch.

  // The folder at `path`, opened once per batch and lent to each file written into it (through
  // the root when it lies below it). 0, or the errno value of the open. Every borrowed descriptor is given back with ReturnFolder, or handed
  // on with Queue.
  int BorrowFolder(const std::string& path, int& fd);
  void ReturnFolder(int fd);

  // A closed, complete temporary file waiting for its group.
  struct QueuedFile {
    std::string target;       // the path every report names
    int folderFd = -1;        // where it lies and where it takes its name
    bool ownsFolder = false;  // the descriptor is the file's own (a link led elsewhere), else borrowed
    std::string tempName;
    std::string name;
    int tempSlot = -1;  // in the signal handler's table
    std::uint64_t size = 0;
    std::uint64_t series = 0;  // 0: none
    bool replaces = true;  // false: no file had its name when it was looked at
    // A new file of a series that its writer has named already (LinksNewSeriesFilesAtOnce): it
    // waits only for its place in the series' order, and is removed again, if the name still
    // leads to this file, when an earlier file of its series fails. No temporary name, no slot.
    std::optional<FileIdentity> linked;
  };

  // Queues the file, which from now on the batch renames or removes, releasing its slot and
  // folder. Settles the group first when it is full (on the calling thread).
  void Queue(QueuedFile file);

  // From now on (call it before any file is written), with Replaced or AtTheEnd, a new file that
  // is not one of a series is named at once by its writer (ReplacingFile), on Commit, instead of
  // waiting in a group: such a file needs no sync before its name. For runs of many files, where
  // it saves the file system a temporary name for each.
  void NameNewFilesAtOnce();
  bool NamesNewFilesAtOnce() const;
  // True with Replaced or AtTheEnd: a new file of a series (a numbered file whose name did not
  // exist) is named by its writer as soon as it is complete, in no order, and queued as `linked`
  // to keep its place in the series. Nothing existed to lose, so only the failure rule of the
  // series needs the order: a later file named before an earlier one fails is removed again.
  bool LinksNewSeriesFilesAtOnce() const;
  // True while a file committed to `target` waits in a group or is being settled: a later file
  // to it must not take the name before it.
  bool Waiting(const std::string& target) const;
  // Before a file is named at once in the folder open as `folderFd`: that folder's file system
  // gets its sync at the end (AtTheEnd). After it is named: Named, so that the target's outcome
  // is its success.
  void WillName(int folderFd);
  void Named(const std::string& target);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace pellmire
