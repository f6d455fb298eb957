/*
 * Fills a string with bytes from OpenSSL's RAND_bytes, whose length parameter is an int.
 */
#include <climits>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "platform/secure_random.h"

namespace kirna::platform {

std::string secure_random_bytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("secure_random_bytes: too many bytes");
  std::string out(count, '\0');
  // A zero count skips the call and yields an empty string; any result other than 1 throws with
  // OpenSSL's queued error code.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("RAND_bytes failed: " + std::to_string(ERR_get_error()));
  }
  return out;
}

}  // namespace kirna::platform
