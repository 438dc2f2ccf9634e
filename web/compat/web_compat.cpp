// The definitions web_compat.h promises, and getrandom, which emscripten 3.1.6 declares but does
// not define: its getentropy draws from the browser's (or Node's) cryptographic randomness.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern "C" int syncfs(int) { return 0; }

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
  // getentropy gives at most 256 bytes a call.
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const size_t n = length - done < 256 ? length - done : 256;
    if (getentropy(bytes + done, n) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += n;
  }
  return static_cast<ssize_t>(done);
}
