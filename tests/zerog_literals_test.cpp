// zerog's two tables are fixed decimal literals: every entry, written as the
// shortest decimal that reads back as its double, must be the literal of the
// published table of zeros. A digest of the 200 literals pins all of them at
// once, so an entry that is "corrected" by a unit in the last place (for
// instance 3.141592653589794 turned into the double nearest pi) fails here
// even where it is still close to the exact zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "special/zerog.hpp"

namespace oscillg {
namespace {

// The shortest decimal that reads back as v, with ".0" for integers.
std::string shortest(double v) {
  char text[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// 64-bit FNV-1a.
std::uint64_t digest(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3u;
  return h;
}

TEST(ZerogLiterals, BothTablesAreThePublishedLiteralsToTheLastDigit) {
  std::string all;
  for (const std::int32_t N : {1, 2}) {
    for (std::int32_t L = 1; L <= 100; ++L) {
      if (!all.empty()) all += '\n';
      all += shortest(zerog(N, L));
    }
  }
  // The digest of the table's literals joined by newlines, table 1 (with its
  // forty 0.0 entries) before table 2, as Python's repr writes each double.
  EXPECT_EQ(digest(all), 0x9fb1f4ae5fca9b70u);
  EXPECT_EQ(shortest(zerog(1, 12)), "3.141592653589794");
}

}  // namespace
}  // namespace oscillg
