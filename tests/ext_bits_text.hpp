// The format's bits as text for test messages: "0xSSSS:MMMMMMMMMMMMMMMM",
// the sign and exponent word, then the significand, in hexadecimal.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/extended.hpp"

namespace oscillg {

inline std::string show(const ExtBits b) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%04x:%016" PRIx64, b.sign_exponent, b.significand);
  return text;
}

}  // namespace oscillg
