// What naming 2,000 numbered files in one folder costs the file system, by itself: files written
// side by side by the workers and named in frame order by one thread, as the numbered forms do.
//
//   folder_names_bench FOLDER [THREADS] [WINDOW]
//
// Each row is one way to make the files (medians of 5 runs into a fresh subfolder of FOLDER):
// - named: a private temporary file created, written, its mode set and closed by a worker; one
//   thread renames it to its number in order (the numbered files' way);
// - unnamed, in order: a file with no name (O_TMPFILE) written by a worker and linked to its
//   number in order by one thread, at most WINDOW of them open and waiting at a time;
// - unnamed, each by its worker: the same linked at once by the worker that wrote it, in no order
//   (what files that need no order can do);
// - the same with every name looked up first (all missing in the fresh folder), on one thread as
//   the numbered forms' check for their input does, or split over the workers;
// - then the naming alone: every file made first, then named in order on one thread.
// The naming thread's share is the floor of any run that names its files in order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 20000;  // about one 180 x 180 frame's GIF
constexpr int kRounds = 5;

enum class Way { Named, UnnamedInOrder, UnnamedAnyOrder };
// Whether the final names are looked up before any file is made: not, on one thread, or by the workers.
enum class LookFirst { No, OneThread, Workers };

std::string TempName(int i) { return ".bench-" + std::to_string(i) + ".tmp"; }
std::string FinalName(int i) { return "x-" + std::to_string(i + 1) + ".gif"; }

int Unnamed(int folder) { return ::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644); }

void Link(int fd, int folder, int i) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), folder, FinalName(i).c_str(), AT_SYMLINK_FOLLOW) != 0) std::perror("linkat");
  ::close(fd);
}

// One run; returns its milliseconds, and in `naming` those of the naming alone when `apart`.
double Run(const std::string& path, Way way, int threads, int window, bool apart, LookFirst look, double& naming) {
  std::filesystem::remove_all(path);
  std::filesystem::create_directory(path);
  ::sync();
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  static const std::vector<char> bytes(kFileBytes, 7);
  std::vector<std::atomic<int>> made(kFiles);
  for (auto& m : made) m = -1;
  std::atomic<int> next{0}, named{0};
  const int wait = apart ? kFiles : window;
  const auto lookUp = [folder](int i) {
    struct stat st {};
    ::fstatat(folder, FinalName(i).c_str(), &st, 0);
  };
  std::atomic<int> nextLook{0};
  std::barrier looked(threads);
  const auto start = std::chrono::steady_clock::now();
  if (look == LookFirst::OneThread) {
    for (int i = 0; i < kFiles; ++i) lookUp(i);
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      if (look == LookFirst::Workers) {
        for (int i = nextLook++; i < kFiles; i = nextLook++) lookUp(i);
        looked.arrive_and_wait();
      }
      for (int i = next++; i < kFiles; i = next++) {
        for (int n = named.load(); way == Way::UnnamedInOrder && i >= n + wait; n = named.load()) named.wait(n);
        int fd = way == Way::Named ? ::openat(folder, TempName(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                                   : Unnamed(folder);
        if (fd < 0) std::perror("open"), std::exit(1);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
        if (way == Way::Named) {
          ::fchmod(fd, 0644);
          ::close(fd);
          fd = 0;
        }
        if (way == Way::UnnamedAnyOrder) {
          Link(fd, folder, i);
          continue;
        }
        made[static_cast<std::size_t>(i)].store(fd);
        made[static_cast<std::size_t>(i)].notify_one();
      }
    });
  }
  const auto nameAll = [&] {
    for (int i = 0; i < kFiles; ++i) {
      int fd;
      while ((fd = made[static_cast<std::size_t>(i)].load()) < 0) made[static_cast<std::size_t>(i)].wait(-1);
      if (way == Way::Named) {
        ::renameat(folder, TempName(i).c_str(), folder, FinalName(i).c_str());
      } else {
        Link(fd, folder, i);
      }
      named.store(i + 1);
      // Waking the waiting workers at every file costs more than the naming: a quarter window at a time.
      if ((i + 1) % std::max(1, wait / 4) == 0) named.notify_all();
    }
    named.notify_all();
  };
  if (way == Way::UnnamedAnyOrder) {
    for (auto& w : workers) w.join();
  } else if (apart) {
    for (auto& w : workers) w.join();
    const auto from = std::chrono::steady_clock::now();
    nameAll();
    naming = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  } else {
    nameAll();
    for (auto& w : workers) w.join();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ::close(folder);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: folder_names_bench FOLDER [THREADS] [WINDOW]\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/folder-names-bench";
  const int threads = argc > 2 ? std::atoi(argv[2]) : 15;
  const int window = argc > 3 ? std::atoi(argv[3]) : 64;
  std::printf("%d files of %zu bytes in one folder, %d threads, medians of %d runs\n", kFiles, kFileBytes, threads,
              kRounds);
  const struct {
    const char* name;
    Way way;
    bool apart;
    LookFirst look;
  } rows[] = {{"named, renamed in order", Way::Named, false, LookFirst::No},
              {"unnamed, linked in order", Way::UnnamedInOrder, false, LookFirst::No},
              {"unnamed, each linked by its worker", Way::UnnamedAnyOrder, false, LookFirst::No},
              {"  names looked up first, on one thread", Way::UnnamedAnyOrder, false, LookFirst::OneThread},
              {"  names looked up first, by the workers", Way::UnnamedAnyOrder, false, LookFirst::Workers},
              {"named, all made, then renamed in order", Way::Named, true, LookFirst::No},
              {"unnamed, all made, then linked in order", Way::UnnamedInOrder, true, LookFirst::No}};
  for (const auto& row : rows) {
    std::vector<double> total, naming;
    for (int r = 0; r < kRounds; ++r) {
      double n = 0;
      total.push_back(Run(path, row.way, threads, window, row.apart, row.look, n));
      naming.push_back(n);
    }
    std::printf("  %-42s %7.1f ms", row.name, Median(total));
    if (row.apart) std::printf("   naming alone %5.1f ms (%.1f us a file)", Median(naming), Median(naming) * 1000 / kFiles);
    std::printf("\n");
  }
  std::filesystem::remove_all(path);
  return 0;
}
