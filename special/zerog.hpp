// zerog: entry L of one of two fixed tables of zeros (the tables in
// zerog.cpp).
//
// Arguments (by reference, only read):
//   N  the table: 1, the cut points of the half line (entries 1 ... 60, the
//      zeros of sin(x) J0(20 sqrt(x)) in (0, 50); entries 61 ... 100 are 0.0);
//      2, 0.0 followed by the first 99 positive zeros of J1
//   L  the entry, 1 ... 100
// Returns the entry as the stored literal (not a correctly rounded zero:
// entry 12 of table 1 is 3.141592653589794).
// No codes. A bad N (checked first, L then not looked at) or a bad L writes
// one complaint record to the console and returns 0.0, which callers must not
// use; the program goes on.
//
// State: none. Not reentrant only through the console: a complaint must not
// overlap other console output.
#pragma once

#include <cstdint>

namespace oscillg {

double zerog(const std::int32_t& N, const std::int32_t& L);

}  // namespace oscillg
