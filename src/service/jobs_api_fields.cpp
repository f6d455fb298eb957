/*
 * Turns a print request body and the jobs limit query into checked values. Missing or empty fields
 * take defaults, counts are clamped, and over-long recorded strings are reported as refusal text.
 */
#include "service/jobs_api_fields.h"

#include <algorithm>

#include "service/job_registry.h"

namespace kirna::service {

namespace {

bool empty_or_absent(const text::Json* value) { return value == nullptr || text::is_empty(*value); }

}  // namespace

std::int64_t read_copies(const text::Json* value) {
  if (empty_or_absent(value)) return 1;
  // The saturated read caps huge values at the 64-bit range before the clamp, so copies of 0 or -5
  // give 1 and 99 gives 10.
  return std::clamp<std::int64_t>(text::whole_number_saturated(*value), 1, MAX_COPIES);
}

PrintFields read_print_fields(const text::Json& body) {
  PrintFields f;
  const text::Json* type = text::member(body, "type");
  f.type = empty_or_absent(type) ? "receipt" : text::field_text(*type);
  const text::Json* job_id = text::member(body, "job_id");
  f.job_id = empty_or_absent(job_id) ? new_job_id() : text::field_text(*job_id);
  const text::Json* force = text::member(body, "force_print");
  // Any non-empty value turns force_print on; the value itself is never read.
  f.force_print = !empty_or_absent(force);
  f.copies = read_copies(text::member(body, "copies"));
  return f;
}

std::size_t read_jobs_limit(const std::string* value) {
  if (value == nullptr || value->empty()) return JOBS_DEFAULT_LIMIT;
  std::int64_t n = 0;
  if (!text::parse_whole_saturated(*value, n)) throw text::FieldError("limit bukan bilangan bulat");
  // For example, limit 0 gives 1, and any value above JOBS_MAX gives JOBS_MAX.
  return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 1, static_cast<std::int64_t>(JOBS_MAX)));
}

std::optional<std::string> recorded_fields_error(const PrintFields& fields) {
  auto too_long = [](const char* name, std::size_t limit) {
    return std::string(name) + " terlalu panjang (maks. " + std::to_string(limit) + " byte)";
  };
  if (fields.job_id.size() > MAX_JOB_ID_BYTES) return too_long("job_id", MAX_JOB_ID_BYTES);
  if (fields.type.size() > MAX_TYPE_BYTES) return too_long("type", MAX_TYPE_BYTES);
  return std::nullopt;
}

}  // namespace kirna::service
