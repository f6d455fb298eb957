#include "service/bounded_body.h"

#include <algorithm>

namespace kirna::service {

int BoundedBody::reserve(std::size_t bytes) {
  if (bytes > max_bytes_) return 413;
  if (bytes <= allotted_) return 0;
  if (!share_.take(bytes - allotted_)) return 503;
  allotted_ = bytes;
  text_.reserve(bytes);
  return 0;
}

int BoundedBody::append(const char* data, std::size_t size) {
  if (size > max_bytes_ - text_.size()) return 413;
  const std::size_t needed = text_.size() + size;
  if (needed > allotted_) {
    // Doubling keeps the copies few; never past the limit for one body.
    const int refusal = reserve(std::max(needed, std::min(2 * allotted_, max_bytes_)));
    if (refusal != 0) return refusal;
  }
  text_.append(data, size);
  return 0;
}

}  // namespace kirna::service
