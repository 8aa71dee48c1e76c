// The game against the floor (quenda-sdl-floor: the least an SDL2 program can
// do that shows the same window), side by side in one run, as whole
// processes on the desktop:
//   - start-up: from the fork to the first frame presented (the first-present
//     shim is preloaded into both);
//   - processor time while running (the game at its title), as a share of one
//     core, over a few seconds after start-up;
//   - peak resident memory (the kernel's high-water mark at exit);
//   - the frame pacing over the same seconds: how much later than 1/60 s
//     after the previous one each frame starts (its first event poll after a
//     present; median and 99th percentile, in microseconds).
// Each program is started, measured and closed (SIGTERM, which SDL turns into
// a window close) `runs` times in turn; the medians are compared.
//
//   quenda-desktop-bench <first_present.so> <runs> <seconds> <game> <floor>
// Run it from a folder holding the game's Data_b, with a display (Xvfb).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Sample {
  double startupMs = -1;
  double cpuShare = -1;
  double peakMiB = -1;
  double lateMedianUs = -1;
  double lateP99Us = -1;
};

double NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

// utime + stime of a running process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < stat.size()) {
    const size_t space = stat.find(' ', pos);
    fields.push_back(stat.substr(pos, space - pos));
    if (space == std::string::npos) break;
    pos = space + 1;
  }
  if (fields.size() < 13) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
}

Sample Measure(const char* shim, const char* program, double seconds) {
  Sample s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  const double start = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("QUENDA_FIRST_PRESENT_FD", std::to_string(fds[1]).c_str(), 1);
    setenv("LD_PRELOAD", shim, 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The shim's lines: "P" the first present (the start-up's end), "F" each
  // frame's start.
  std::string pending;
  double firstPresent = -1;
  std::vector<double> presents;  // the frames' starts
  auto readPresents = [&](int timeoutMs) {
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, timeoutMs) == 1) {
      char chunk[4096];
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      pending.append(chunk, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        const double t = std::atof(pending.c_str() + 2);
        if (pending[0] == 'P') firstPresent = t;
        if (pending[0] == 'F') presents.push_back(t);
      }
      if (firstPresent >= 0) timeoutMs = 0;
    }
  };
  readPresents(30000);
  if (firstPresent >= 0) s.startupMs = (firstPresent - start) / 1e6;
  // A second to settle, then the share of a core and the pacing over the
  // next `seconds`.
  usleep(1000000);
  readPresents(0);
  const size_t firstMeasured = presents.size();
  const double cpu0 = CpuSeconds(pid), wall0 = NowNs();
  for (double waited = 0; waited < seconds * 1e6; waited += 100000) {
    usleep(100000);
    readPresents(0);
  }
  const double cpu1 = CpuSeconds(pid), wall1 = NowNs();
  close(fds[0]);
  if (cpu0 >= 0 && cpu1 >= 0) s.cpuShare = (cpu1 - cpu0) / ((wall1 - wall0) / 1e9);
  std::vector<double> late;
  for (size_t i = std::max<size_t>(firstMeasured, 1); i < presents.size(); ++i)
    late.push_back((presents[i] - presents[i - 1]) / 1e3 - 1e6 / 60.0);
  if (!late.empty()) {
    std::sort(late.begin(), late.end());
    s.lateMedianUs = late[late.size() / 2];
    s.lateP99Us = late[late.size() * 99 / 100];
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  for (int i = 0; i < 100; ++i) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      s.peakMiB = usage.ru_maxrss / 1024.0;
      return s;
    }
    usleep(50000);
  }
  kill(pid, SIGKILL);
  if (wait4(pid, &status, 0, &usage) == pid) s.peakMiB = usage.ru_maxrss / 1024.0;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <first_present.so> <runs> <seconds> <game> <floor>\n", argv[0]);
    return 2;
  }
  const char* shim = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  const double seconds = std::max(1.0, std::atof(argv[3]));
  const char* programs[2] = {argv[4], argv[5]};
  std::vector<double> startup[2], cpu[2], peak[2], lateMedian[2], lateP99[2];
  std::printf("%-6s %-5s %12s %10s %10s %12s %12s\n", "run", "which", "start-up ms", "cpu/core",
              "peak MiB", "late p50 us", "late p99 us");
  for (int r = 0; r < runs; ++r) {
    for (int k = 0; k < 2; ++k) {
      const Sample s = Measure(shim, programs[k], seconds);
      startup[k].push_back(s.startupMs);
      cpu[k].push_back(s.cpuShare);
      peak[k].push_back(s.peakMiB);
      lateMedian[k].push_back(s.lateMedianUs);
      lateP99[k].push_back(s.lateP99Us);
      std::printf("%-6d %-5s %12.1f %10.3f %10.1f %12.0f %12.0f\n", r + 1,
                  k == 0 ? "game" : "floor", s.startupMs, s.cpuShare, s.peakMiB, s.lateMedianUs,
                  s.lateP99Us);
      std::fflush(stdout);
    }
  }
  const double su[2] = {Median(startup[0]), Median(startup[1])};
  const double cp[2] = {Median(cpu[0]), Median(cpu[1])};
  const double pk[2] = {Median(peak[0]), Median(peak[1])};
  std::printf("\nmedians           game      floor   game vs floor\n");
  std::printf("start-up ms   %8.1f   %8.1f   x %.2f\n", su[0], su[1], su[0] / su[1]);
  std::printf("cpu/core      %8.3f   %8.3f   %+.3f of a core\n", cp[0], cp[1], cp[0] - cp[1]);
  std::printf("peak MiB      %8.1f   %8.1f   %+.1f MiB\n", pk[0], pk[1], pk[0] - pk[1]);
  std::printf("late p50 us   %8.0f   %8.0f\n", Median(lateMedian[0]), Median(lateMedian[1]));
  std::printf("late p99 us   %8.0f   %8.0f   (the pacing's goal: 200 or less)\n",
              Median(lateP99[0]), Median(lateP99[1]));
  return 0;
}
