/*
 * Makes a new job id from the wall-clock milliseconds since the epoch and three secure random
 * bytes, written as six hex digits.
 */
#include <chrono>
#include <cstdio>

#include "platform/secure_random.h"
#include "service/job_registry.h"

namespace kirna::service {

std::string new_job_id() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const std::string random = platform::secure_random_bytes(3);
  char hex[7];
  // Seven chars hold six hex digits plus the terminator, so bytes 0a 1b 2c give "0a1b2c" and the
  // id "JOB-<ms>-0a1b2c".
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(random[0]),
                static_cast<unsigned char>(random[1]), static_cast<unsigned char>(random[2]));
  return "JOB-" + std::to_string(ms) + "-" + hex;
}

}  // namespace kirna::service
