// The console of oscillg: standard output with carriage control.
//
// A formatted record for the console carries a carriage-control character in
// its first position. The one the program uses is a blank, "start a new
// line": the line opened by the previous record is ended with CR LF, and the
// rest of the record is written on the new line, which stays open (no line
// end follows the text). Whoever writes plain text to standard output after a
// record (the stop message) calls console_close_line first.
#pragma once

#include <string_view>

namespace oscillg {

// Writes one record whose first character is carriage control (a blank).
void console_record(std::string_view record);

// Ends the open console line with CR LF; does nothing when no line is open.
void console_close_line();

}  // namespace oscillg
