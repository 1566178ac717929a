// Runs the built program as a separate process, with arguments, in a given
// current directory, its standard input from /dev/null and its standard
// output and error captured.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "scratch.hpp"

// The command words that run a program built for another machine, each a
// string literal followed by a comma (the build defines them); none here.
#ifndef OSCILLG_EXE_EMULATOR
#define OSCILLG_EXE_EMULATOR
#endif

namespace oscillg::testing_support {

struct ProgramRun {
  bool exited = false;  // ended by exit rather than by a signal
  int status = -1;      // the exit status when it exited
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs the program at `program` with `args` (argv[1] ...) and `workdir` as
// its current directory; the streams are captured in files under `capture`,
// which must not be `workdir`, so that the run's directory holds only what
// the program itself creates there. With `out_to` given, standard output goes
// to that existing file (such as /dev/full) instead, and `out` stays empty.
inline ProgramRun run_program_with(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& workdir,
                                   const std::filesystem::path& capture,
                                   const std::filesystem::path& out_to = {}) {
  const std::filesystem::path out = capture / "stdout";
  const std::filesystem::path err = capture / "stderr";
  std::vector<char*> argv;
  std::vector<std::string> storage;
  // The emulator's words, if the program is built for another machine.
  const char* const emulator[] = {OSCILLG_EXE_EMULATOR nullptr};
  for (const char* const* word = emulator; *word != nullptr; ++word) storage.push_back(*word);
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = out_to.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                      : open(out_to.c_str(), O_WRONLY);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(workdir.c_str()) != 0) _exit(125);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun run;
  int wstatus = 0;
  if (child < 0 || waitpid(child, &wstatus, 0) != child) return run;
  run.exited = WIFEXITED(wstatus);
  run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
  if (out_to.empty()) run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

// The source line that the fatal run-time error's message in `err`
// ("FILE:LINE: fatal run-time error: WHAT") names: line LINE of FILE under
// `root`. Empty when `err` holds no such message or FILE has no line LINE.
inline std::string named_source_line(const std::string& err, const std::filesystem::path& root) {
  std::smatch place;
  if (!std::regex_search(err, place, std::regex("([^ :\n]+):([0-9]+): fatal run-time error: ")))
    return "";
  std::ifstream source(root / place[1].str());
  std::string line;
  for (long n = std::stol(place[2].str()); n > 0; --n) {
    if (!std::getline(source, line)) return "";
  }
  return line;
}

}  // namespace oscillg::testing_support
