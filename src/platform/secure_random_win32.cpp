/*
 * Fills a string with bytes from BCryptGenRandom using the system-preferred generator, so no
 * algorithm handle is opened.
 */
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

#include "platform/secure_random.h"

namespace kirna::platform {

std::string secure_random_bytes(std::size_t count) {
  // ULONG is 32 bits, so larger counts throw rather than truncate.
  if (count > 0xFFFFFFFFu) throw std::runtime_error("secure_random_bytes: too many bytes");
  std::string out(count, '\0');
  if (count == 0) return out;
  NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(count),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // Negative NTSTATUS values are failures.
  if (status < 0) throw std::runtime_error("BCryptGenRandom failed: " + std::to_string(static_cast<long>(status)));
  return out;
}

}  // namespace kirna::platform
