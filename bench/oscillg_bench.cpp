// Speed of the integrand F, of one application of the 21-point rule QK21 on
// a piece of the half line, and of the whole program: the built oscillg and
// oscillg_plain_jbess (the same program with the one-pass-at-a-time
// JBESS_PLAIN), each run in a scratch directory of its own, and beside them
// the programs of the other builds of this source tree, so that one run
// compares the arithmetics: build/default (x87) and build/software, with the
// x87 build's oscillg_plain_jbess, wherever those exist when the benchmark
// starts. OSCILLG_BENCH_PROGRAMS=NAME=PATH[:NAME=PATH...] adds more.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/oscillg.hpp"
#include "quadrature/qk21.hpp"

namespace oscillg {
namespace {

// F at X = 0.25, 1, 9 and the last cut point: Bessel arguments 10, 20, 60 and
// about 121.7.
void integrand(benchmark::State& state, const double X) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(F(X));
  }
}
BENCHMARK_CAPTURE(integrand, F/0.25, 0.25);
BENCHMARK_CAPTURE(integrand, F/1, 1.0);
BENCHMARK_CAPTURE(integrand, F/9, 9.0);
BENCHMARK_CAPTURE(integrand, F/37.05, 37.05019462168117);

// One application of QK21 on the 50th piece, between the cut points 49 and 50.
void rule21(benchmark::State& state) {
  const double LOWER = 35.16263277865279;
  const double UPPER = 37.05019462168117;
  double INTEGRAL = 0.0;
  double ERREST = 0.0;
  double ABSINT = 0.0;
  double DEVINT = 0.0;
  for (auto _ : state) {
    QK21(F, LOWER, UPPER, INTEGRAL, ERREST, ABSINT, DEVINT);
    benchmark::DoNotOptimize(INTEGRAL);
  }
}
BENCHMARK(rule21)->Name("QK21/piece50");

// Runs the program at `exe` in a fresh scratch directory once per iteration
// (standard output to /dev/null) and fails the benchmark unless it exits 0.
void program(benchmark::State& state, const char* exe) {
  std::string dir = (std::filesystem::temp_directory_path() / "oscillg-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot create a scratch directory");
    return;
  }
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execl(exe, exe, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not run and exit with status 0");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(program, oscillg, OSCILLG_EXE)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(program, oscillg_plain_jbess, OSCILLG_PLAIN_EXE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The programs of the sibling builds and of OSCILLG_BENCH_PROGRAMS.
void add_program(const std::string& name, const std::string& path) {
  static std::vector<std::string> paths;  // the benchmarks keep pointers to these
  if (!std::filesystem::exists(path) || path == OSCILLG_EXE || path == OSCILLG_PLAIN_EXE) return;
  paths.push_back(path);
  const char* exe = paths.back().c_str();
  benchmark::RegisterBenchmark(("program/" + name).c_str(),
                               [exe](benchmark::State& state) { program(state, exe); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const bool OTHER_PROGRAMS = [] {
  const std::string root = OSCILLG_SOURCE_DIR;
  add_program("x87 build/default/oscillg", root + "/build/default/oscillg");
  add_program("x87 build/default/bench/oscillg_plain_jbess",
              root + "/build/default/bench/oscillg_plain_jbess");
  add_program("software build/software/oscillg", root + "/build/software/oscillg");
  if (const char* list = std::getenv("OSCILLG_BENCH_PROGRAMS")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(':'), rest.size());
      const std::string_view item = rest.substr(0, end);
      const std::size_t eq = item.find('=');
      if (eq != std::string_view::npos)
        add_program(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  return true;
}();

}  // namespace
}  // namespace oscillg
