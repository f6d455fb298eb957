// Cryptographically secure random bytes from the operating system's source.
#pragma once

#include <cstddef>
#include <string>

namespace kirna::platform {

// `count` random bytes (OpenSSL RAND_bytes; BCryptGenRandom on Windows).
// Throws std::runtime_error when the source fails; never returns weak bytes.
std::string secure_random_bytes(std::size_t count);

}  // namespace kirna::platform
