// Times whole runs of a command: wall-clock time of each run, and the peak
// resident memory of the process (the kernel's high-water mark, as wait4
// reports it), with the standard streams on /dev/null.
//
//   bench_time [-n runs] [-w warm-up runs] -- command [arguments]
//
// Prints one line: "<min s> <median s> <max s> <peak RSS KiB>", the peak over
// all timed runs. A run that fails (exit code not 0, or a signal) ends the
// tool with exit code 1 and the command's status on standard error, so a
// broken benchmark never shows a time.
#include <fcntl.h>
#include <sys/resource.h>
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
  long rss_kib = 0;
};

bool run_once(char** cmd, Sample& out) {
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
  out.rss_kib = ru.ru_maxrss;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, warm = 1, i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-w") == 0 && i + 1 < argc)
      warm = std::atoi(argv[++i]);
    else
      break;
  }
  if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc || runs < 1 || warm < 0) {
    std::fprintf(stderr, "usage: bench_time [-n runs] [-w warm-up runs] -- command [arguments]\n");
    return 2;
  }
  char** cmd = argv + i + 1;
  Sample s;
  for (int k = 0; k < warm; ++k)
    if (!run_once(cmd, s)) return 1;
  std::vector<double> t;
  long rss = 0;
  for (int k = 0; k < runs; ++k) {
    if (!run_once(cmd, s)) return 1;
    t.push_back(s.seconds);
    rss = std::max(rss, s.rss_kib);
  }
  std::sort(t.begin(), t.end());
  double median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  std::printf("%.4f %.4f %.4f %ld\n", t.front(), median, t.back(), rss);
  return 0;
}
