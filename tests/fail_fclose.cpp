// Preloaded into the program by a test (LD_PRELOAD): fclose of standard
// output closes it as usual and then reports failure with EIO, as a file
// system that reports a write error only when the file is closed (NFS, for
// one) does. Every other stream is closed and reported as the C library does.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

extern "C" int fclose(FILE* stream) {
  using Close = int (*)(FILE*);
  static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
  const bool out = stream == stdout;
  const int result = real(stream);
  if (!out) return result;
  errno = EIO;
  return EOF;
}
