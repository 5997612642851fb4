// Times whole runs of a command: wall-clock time of each run, and the peak
// resident memory of the process (the kernel's high-water mark, as wait4
// reports it), with the standard streams on /dev/null.
//
//   bench_time [-n runs] [-w warm-up runs] [-r file]... -- command [arguments]
//
// -r removes the file before every run, outside the timed stretch, so that
// each run writes a new output file: replacing a large file costs the
// truncation of the old one (the page cache drops its pages, the file
// system may start writing it back), which is the file system's work, not
// the converter's, and differs between programs that truncate and programs
// that rename a temporary file over the old one.
//
// Prints one line: "<min s> <median s> <max s> <peak RSS KiB> <median CPU s>",
// times of the wall clock, the peak over all timed runs, and the median of
// the processor time (user + system), which a busy machine disturbs less. A run that fails (exit code not 0, or a
// signal) ends the tool with exit code 1 and the command's status on standard error, so a broken benchmark never shows
// a time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Sample {
  double seconds = 0;
  double cpu = 0;
  long rss_kib = 0;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool run_once(char** cmd, const std::vector<const char*>& remove, Sample& out) {
  for (const char* f : remove) unlink(f);
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_time: fork");
    return false;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(cmd[0], cmd);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("bench_time: wait4");
    return false;
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_time: %s failed (%s %d)\n", cmd[0], WIFEXITED(status) ? "exit code" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return false;
  }
  out.seconds = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  out.cpu = seconds_of(ru.ru_utime) + seconds_of(ru.ru_stime);
  out.rss_kib = ru.ru_maxrss;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, warm = 1, i = 1;
  std::vector<const char*> remove;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-w") == 0 && i + 1 < argc)
      warm = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
      remove.push_back(argv[++i]);
    else
      break;
  }
  if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc || runs < 1 || warm < 0) {
    std::fprintf(stderr, "usage: bench_time [-n runs] [-w warm-up runs] [-r file]... -- command [arguments]\n");
    return 2;
  }
  char** cmd = argv + i + 1;
  Sample s;
  for (int k = 0; k < warm; ++k)
    if (!run_once(cmd, remove, s)) return 1;
  std::vector<double> t, cpu;
  long rss = 0;
  for (int k = 0; k < runs; ++k) {
    if (!run_once(cmd, remove, s)) return 1;
    t.push_back(s.seconds);
    cpu.push_back(s.cpu);
    rss = std::max(rss, s.rss_kib);
  }
  std::printf("%.4f %.4f %.4f %ld %.4f\n", *std::min_element(t.begin(), t.end()), median(t),
              *std::max_element(t.begin(), t.end()), rss, median(cpu));
  return 0;
}
