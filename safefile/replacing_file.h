// A file that is replaced whole: the bytes go to a temporary file in the target's folder, which
// is renamed over the target only once everything has been written and put on the disk.
//
// So a longer file that was there keeps none of its old bytes, a failed write leaves the target
// exactly as it was and no temporary file behind, and a power cut leaves the old file or the new
// one. The first failure sticks: later Append calls do nothing, and Commit reports it with the
// target's path and the system's reason.
//
// What each kind of target gets:
// - a regular file, or a name that does not exist: replaced (or created) as above; the new file
//   keeps the old one's owner, group and permission bits (never setuid, setgid or sticky);
// - a symbolic link: followed, to an existing file or not (a dangling link's target is created,
//   as shell redirection does); the link stays a link;
// - a pipe, a character device such as /dev/null, or a socket: written directly, in place;
// - /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N: written to the descriptor the process
//   already has, in place (what "-" as an output maps to);
// - a folder or a block device: refused.
// The temporary file is private (mode 0600) until it takes the target's place, named
// ".pellmire-" + 12 random letters and digits + ".tmp", and removed on SIGINT, SIGTERM and SIGHUP
// once InstallTempFileCleanup has run.
//
// Given a DurableBatch, Commit closes the complete temporary file and hands it to the batch,
// which puts a whole group of files on the disk with one sync and renames them after it (see
// durable_batch.h). In a batch that names new files at once, a new file that is not one of a
// series is made with no name at all (where the system can) and takes its name on Commit, never
// replacing a file that took it meanwhile: one name made per file, not a temporary one changed.
// Where the batch links new files of a series at once (DurableBatch::LinksNewSeriesFilesAtOnce),
// a numbered file whose name did not exist is made the same way and named by Finish, on the
// thread that wrote it; Commit then only queues its place in the series' order. Such a file
// dropped uncommitted (a failure earlier in the series) is removed again, if its name still
// leads to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "safefile/file_identity.h"
#include "safefile/write_result.h"

namespace pellmire {

class DurableBatch;

class ReplacingFile {
 public:
  // Bytes buffered before a write at first; a file that outgrows it gets a larger buffer.
  static constexpr std::size_t kFirstBufferSize = 64 * 1024;

  // `batch`, when given, outlives the file; `series`, one of the batch's series (NewSeries), makes
  // the file one of files that take their names in the order they are committed, none after the
  // first that fails. A target that leads to `keep` (the file an export reads) is refused:
  // "it is the input file, which is never overwritten".
  explicit ReplacingFile(std::string target, DurableBatch* batch = nullptr, std::uint64_t series = 0,
                         std::optional<FileIdentity> keep = std::nullopt);
  ~ReplacingFile();  // closes and removes the temporary file unless Commit succeeded
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return error_.empty(); }
  void Append(std::span<const std::uint8_t> bytes);
  // Writes what is buffered now, so that a full disk shows in ok() before Commit (for files that
  // must all be written before any of them takes its name).
  void Flush();
  // Writes what is buffered and closes the complete file (syncing it when there is no batch):
  // all of Commit but putting it in its place, for a file written on one thread and named, in
  // order, by another. Nothing can be appended afterwards; ok() tells how it went.
  void Finish();
  // Finishes the file and puts it in the target's place; with a DurableBatch, queues it for its
  // group's sync and rename.
  WriteResult Commit();

 private:
  void Fail(int error);
  void Discard();
  bool Resolve();
  bool Replaceable(mode_t mode);
  bool IsKept(const struct stat& st);
  void CreateTemporary();
  void CreateUnnamed();
  WriteResult NameUnnamed();
  bool TakeTemporaryName();
  void LinkInSeries();
  void CloseFolder();

  std::string target_;  // as given: the path every report names
  DurableBatch* batch_ = nullptr;
  int folderFd_ = -1;   // the folder the file lands in
  bool folderLent_ = false;  // by the batch, which keeps it open for every file
  std::string name_;    // its name there, after following links
  std::string tempName_;
  int tempSlot_ = -1;     // in the table the signal handler empties
  bool inPlace_ = false;  // written directly: a pipe, a device, a standard stream
  bool unnamed_ = false;  // a new file with no name yet (FileLayer::CreateUnnamed)
  bool existed_ = false;
  // A new file of a series named by Finish: what its name must still lead to for it to be ours.
  std::optional<FileIdentity> linked_;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t mode_ = 0;
  int fd_ = -1;
  std::string error_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t size_ = 0;  // bytes written to the temporary file
  std::size_t flushAt_ = kFirstBufferSize;  // how much is buffered before a write
  std::uint64_t series_ = 0;
  std::optional<FileIdentity> keep_;
  bool finished_ = false;
  bool committed_ = false;
};

// The target that writes the process's standard output in place.
inline constexpr const char* kStandardOutputTarget = "/dev/stdout";

// Writes `bytes` as the whole new content of `path` (in `batch`, when given).
WriteResult ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                                DurableBatch* batch = nullptr);

}  // namespace pellmire
