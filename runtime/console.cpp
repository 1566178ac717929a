// The console with carriage control, on standard output (stdio).
//
// State that outlives a call: whether a console line is open, that is,
// whether text has been written since the last line end. It starts closed;
// console_record opens a line, console_close_line ends it. Everything the
// console writes goes through stdout and is flushed at once, so that a record
// shows before the program goes on.
#include "runtime/console.hpp"

#include <cstdio>

namespace oscillg {

namespace {

// True while the last record's line has not been ended: the next record (or
// the stop message) must first write the line end.
bool console_line_open = false;

constexpr char LINE_END[] = "\r\n";

void write_line_end() { std::fputs(LINE_END, stdout); }

}  // namespace

void console_record(std::string_view record) {
  // The first character is carriage control; only the blank ("start a new
  // line") is used, and the record is written on a new line whatever it is.
  if (console_line_open) write_line_end();
  if (!record.empty()) record.remove_prefix(1);
  std::fwrite(record.data(), 1, record.size(), stdout);
  std::fflush(stdout);
  console_line_open = true;
}

void console_close_line() {
  if (!console_line_open) return;
  write_line_end();
  std::fflush(stdout);
  console_line_open = false;
}

}  // namespace oscillg
