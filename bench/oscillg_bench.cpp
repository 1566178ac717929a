// Speed of the integrand F, of one application of the 21-point rule QK21 on
// a piece of the half line, and of the whole program: the built oscillg and
// oscillg_plain_jbess (the same program with the one-pass-at-a-time
// JBESS_PLAIN), each run in a scratch directory of its own.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace oscillg
