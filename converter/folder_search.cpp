/*
 * Reads a folder tree with several threads that share one stack of waiting folders. Each thread
 * takes a folder, reads it without holding the lock and puts the subfolders back, until none waits
 * and none is being read. Results gather in each thread's own lists, are joined under the lock
 * when it ends, and are sorted at last so that the threads' timing does not show. Into takes no
 * lock and must run after every Work has returned.
 */
#include "converter/folder_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "parallel/worker_pool.h"

namespace pellmire::converter {

namespace {

// The folder may come with its slash: "in" and "in/" both give "in/x.spr".
std::string Joined(const std::string& folder, const char* name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// Searching "in", its subfolder x has the path "in/x" and the relative "x/".
struct Folder {
  std::string path;      // as the failure lines name it: the search's folder, then the names below
  std::string relative;  // its path in the search's folder, "" or ending in '/'
};

// The folders waiting to be read, and those being read: the search is over when both are none.
class Search {
 public:
  explicit Search(Folder top) { waiting_.push_back(std::move(top)); }

  void Work() {
    std::vector<InputFile> files;
    std::vector<InputProblem> problems;
    for (;;) {
      Folder folder;
      {
        std::unique_lock lock(mutex_);
        // An empty stack is not the end while another thread reads, as it may still bring folders.
        more_.wait(lock, [&] { return !waiting_.empty() || reading_ == 0; });
        if (waiting_.empty()) break;
        folder = std::move(waiting_.back());
        waiting_.pop_back();
        // Counted under the same lock as the pop; otherwise the others could see no folder and no
        // reader, and leave early.
        ++reading_;
      }
      std::vector<Folder> found;
      Read(folder, files, problems, found);
      {
        const std::lock_guard lock(mutex_);
        // The folders go in before the count drops, under one lock, so no thread takes the search
        // for finished between the two.
        for (Folder& f : found) waiting_.push_back(std::move(f));
        --reading_;
      }
      // All are woken, since at the end every waiting thread has to see it and leave.
      more_.notify_all();
    }
    const std::lock_guard lock(mutex_);
    files_.insert(files_.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    problems_.insert(problems_.end(), problems.begin(), problems.end());
  }

  void Into(InputList& list) {
    std::sort(files_.begin(), files_.end(), [](const InputFile& a, const InputFile& b) { return a.relative < b.relative; });
    std::sort(problems_.begin(), problems_.end(), [](const InputProblem& a, const InputProblem& b) { return a.path < b.path; });
    // Appended, so what earlier operands put in the list stays in front.
    list.files.insert(list.files.end(), files_.begin(), files_.end());
    list.problems.insert(list.problems.end(), problems_.begin(), problems_.end());
  }

 private:
  // Touches only its arguments, which is why it can run unlocked.
  static void Read(const Folder& folder, std::vector<InputFile>& files, std::vector<InputProblem>& problems,
                   std::vector<Folder>& found) {
    DIR* dir = ::opendir(folder.path.c_str());
    if (dir == nullptr) {
      problems.push_back({folder.path, std::strerror(errno)});
      return;
    }
    for (;;) {
      // readdir returns null both at the end and on an error; only a cleared errno tells them
      // apart. Entries read before an error are kept.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) problems.push_back({folder.path, std::strerror(errno)});
        break;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      std::string path = Joined(folder.path, name);
      unsigned char type = entry->d_type;
      struct stat st {};
      // Some file systems do not tell the type. lstat keeps a link a link for the test below; if
      // it fails, the name alone decides.
      if (type == DT_UNKNOWN && ::lstat(path.c_str(), &st) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_DIR) {
        found.push_back({std::move(path), folder.relative + name + '/'});
        continue;
      }
      // A link is followed to a file (or to nothing, which fails as an input), never to a folder.
      if (type == DT_LNK && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      // Folders were taken out above, so one named "a.spr" is searched and not listed as a sprite.
      if (!HasSprEnding(name)) continue;
      files.push_back({std::move(path), folder.relative + name});
    }
    ::closedir(dir);
  }

  std::mutex mutex_;
  std::condition_variable more_;
  std::vector<Folder> waiting_;
  // Threads now between taking a folder and handing back what they found in it.
  int reading_ = 0;
  std::vector<InputFile> files_;
  std::vector<InputProblem> problems_;
};

}  // namespace

void SearchFolderTree(const std::string& folder, std::int32_t threads, InputList& list) {
  Search search({folder, ""});
  const auto work = [&search] { search.Work(); };
  // A count below 1 is taken as 1, so 8 gives 7 here and 0 gives 0. Into relies on all the work
  // being over when this returns.
  RunBeside(std::max(threads, 1) - 1, work, work);
  search.Into(list);
}

}  // namespace pellmire::converter
