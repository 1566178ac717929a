// Runs the built program as a separate process, with arguments, in a given
// current directory, its standard input from /dev/null and its standard
// output and error captured.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
// the program itself creates there.
inline ProgramRun run_program_with(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& workdir,
                                   const std::filesystem::path& capture) {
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
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

}  // namespace oscillg::testing_support
