// Runs a fuzz harness over saved inputs without libFuzzer, so that any compiler builds it and the
// corpus of every harness runs with the ordinary tests. Each argument is an input file or a
// folder of them (not descended into further), or -rss_limit_mb=N, libFuzzer's limit on the
// resident memory (0: none): past it the program stops at once, as libFuzzer does, rather than
// let one input take the machine's memory. A failing input aborts the program, after its name
// has been printed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
  // A copy of exactly the input's size, so that a read past its end is caught by the sanitizers
  // as it would be under the fuzzer.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

// The path of the input being replayed, for the message of the watchdog.
std::filesystem::path current;

long residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// The most the process has held at once, so far.
long peakMb() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void checkMemory(long used, long limitMb) {
  if (used <= limitMb) return;
  std::fprintf(stderr, "out of memory: %ld MB resident, past the limit of %ld MB, in %s\n", used,
               limitMb, current.c_str());
  std::_Exit(1);
}

// While an input runs, and after it for the peak a short one may have reached between looks.
void watchMemory(long limitMb) {
  std::thread([limitMb] {
    while (true) {
      checkMemory(residentMb(), limitMb);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  long limitMb = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.rfind("-rss_limit_mb=", 0) == 0) {
      limitMb = std::strtol(argv[i] + 14, nullptr, 10);
      if (limitMb > 0) watchMemory(limitMb);
      continue;
    }
    std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs given\n");
    return 1;
  }
  for (const auto& path : inputs) {
    current = path;
    if (!replay(path)) return 1;
    if (limitMb > 0) checkMemory(peakMb(), limitMb);
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
