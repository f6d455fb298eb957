/*
 * Turns the KIRNA_SPOOLER value into a spooler: choose_spooler only decides and builds the warning
 * text, and make_spooler_from_env reads the environment, prints any warning to stderr and
 * constructs the choice. It falls back to this platform's own spooler whenever the value cannot be
 * honoured. Non-Windows builds also take the CUPS time limit from KIRNA_CUPS_TIMEOUT_MS.
 */
#include "platform/spooler_select.h"

#include <cstdio>
#include <cstdlib>

#include "platform/spooler.h"
#include "platform/spooler_folder.h"
#ifdef _WIN32
#include "platform/spooler_win32.h"
#else
#include "platform/spooler_cups.h"
#endif

namespace kirna::platform {
namespace {

#ifdef _WIN32
constexpr SpoolerChoice::Kind kPlatformKind = SpoolerChoice::Kind::Win32;
constexpr const char* kPlatformName = "win32";
#else
constexpr SpoolerChoice::Kind kPlatformKind = SpoolerChoice::Kind::Cups;
constexpr const char* kPlatformName = "cups";
#endif

// Every fallback path ends here, so the folder stays empty and only the warning differs.
SpoolerChoice platform_default(std::string warning = {}) {
  return SpoolerChoice{kPlatformKind, {}, std::move(warning)};
}

#ifndef _WIN32
// KIRNA_CUPS_TIMEOUT_MS, when set to a valid limit; the default otherwise.
std::chrono::milliseconds cups_time_limit_from_env() {
  const char* value = std::getenv("KIRNA_CUPS_TIMEOUT_MS");
  // Unset and empty both give the default without a warning; only a value that fails parsing is
  // reported.
  if (value == nullptr || *value == '\0') return kCupsTimeLimit;
  if (auto limit = parse_cups_time_limit(value)) return *limit;
  std::fprintf(stderr, "KIRNA_CUPS_TIMEOUT_MS=%s is not a number of milliseconds from 1 to 600000; using %lld\n",
               value, static_cast<long long>(kCupsTimeLimit.count()));
  return kCupsTimeLimit;
}
#endif

}  // namespace

SpoolerChoice choose_spooler(std::string_view value) {
  const std::string fallback = std::string("; using ") + kPlatformName;
  if (value.empty()) return platform_default();
  if (value == kPlatformName) return platform_default();
  // The other platform's name is known but unusable here, so it gets its own message instead of
  // "unknown".
  if (value == "cups" || value == "win32") {
    return platform_default("KIRNA_SPOOLER=" + std::string(value) + " is not available on this system" +
                            fallback);
  }
  constexpr std::string_view kFolderPrefix = "folder:";
  // substr clamps to the value's length, so a short value such as "fold" just compares unequal;
  // the match is case-sensitive and the folder is not checked here, e.g. "folder:/tmp/p" gives
  // /tmp/p.
  if (value.substr(0, kFolderPrefix.size()) == kFolderPrefix) {
    std::string_view dir = value.substr(kFolderPrefix.size());
    if (dir.empty()) return platform_default("KIRNA_SPOOLER=folder: names no folder" + fallback);
    return SpoolerChoice{SpoolerChoice::Kind::Folder, std::filesystem::path(dir), {}};
  }
  return platform_default("KIRNA_SPOOLER=" + std::string(value) +
                          " is unknown (cups, win32 or folder:<dir>)" + fallback);
}

std::unique_ptr<Spooler> make_spooler_from_env() {
  const char* value = std::getenv("KIRNA_SPOOLER");
  // A null getenv result is treated like an empty value, giving the platform's spooler without a
  // warning.
  SpoolerChoice choice = choose_spooler(value != nullptr ? value : "");
  if (!choice.warning.empty()) std::fprintf(stderr, "%s\n", choice.warning.c_str());
  switch (choice.kind) {
    case SpoolerChoice::Kind::Folder:
      return std::make_unique<FolderSpooler>(choice.folder);
#ifdef _WIN32
    case SpoolerChoice::Kind::Win32:
      return std::make_unique<Win32Spooler>();
#else
    case SpoolerChoice::Kind::Cups:
      return std::make_unique<CupsSpooler>(cups_time_limit_from_env());
#endif
    default:
      return nullptr;
  }
}

}  // namespace kirna::platform
