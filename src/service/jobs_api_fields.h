// Reading the fields of the print jobs API's requests. Pure apart from the
// generated job id; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/field.h"

namespace kirna::service {

inline constexpr std::int64_t MAX_COPIES = 10;
inline constexpr std::size_t JOBS_DEFAULT_LIMIT = 50;
// Longest job id and type, in bytes, that are recorded. Clients send ids of a
// few dozen characters and types of one word; the registry keeps JOBS_MAX
// records of both, so each must stay small.
inline constexpr std::size_t MAX_JOB_ID_BYTES = 256;
inline constexpr std::size_t MAX_TYPE_BYTES = 256;

struct PrintFields {
  std::string type;     // "receipt" when Empty
  std::string job_id;   // generated when Empty
  bool force_print = false;
  std::int64_t copies = 1;  // 1..MAX_COPIES
};

// type, job_id, force_print and copies, in that order. A `copies` value that
// is not a whole number throws text::FieldError.
PrintFields read_print_fields(const text::Json& body);

// Empty -> 1; otherwise the whole number held to 1..MAX_COPIES (numbers
// beyond 64 bits too).
std::int64_t read_copies(const text::Json* value);

// The `limit` query parameter: absent or empty -> 50, then held to
// 1..JOBS_MAX (numbers beyond 64 bits too). Text that is not a whole number
// throws text::FieldError.
std::size_t read_jobs_limit(const std::string* value);

// The refusal text for a job id longer than MAX_JOB_ID_BYTES or a type longer
// than MAX_TYPE_BYTES, or nothing.
std::optional<std::string> recorded_fields_error(const PrintFields& fields);

}  // namespace kirna::service
