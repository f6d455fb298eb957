// Starting the agent when the user logs in: the current user's Run key on
// Windows, an XDG autostart entry elsewhere. Only the agent's own
// registration is read or changed; other programs' entries stay untouched.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kirna::platform {

// Failure text of an autostart store operation (what the window logs after
// "Registry Error: ").
class AutostartError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The session's "start this program when the user logs in" registration of
// the agent.
class Autostart {
 public:
  virtual ~Autostart() = default;
  // The registered program path, or nullopt when none is registered or the
  // store cannot be read (any failure).
  virtual std::optional<std::filesystem::path> registered_path() const = 0;
  // Registers `program` (replacing what was there). Throws AutostartError
  // when the store cannot be opened for writing or the value cannot be
  // written.
  virtual void enable(const std::filesystem::path& program) = 0;
  // Removes the registration. A registration that is not there (or cannot be
  // deleted) is ignored; throws AutostartError only when the store itself
  // cannot be opened with write access.
  virtual void disable() = 0;
};

// The Run key on Windows, the XDG autostart entry elsewhere.
std::unique_ptr<Autostart> make_autostart();

}  // namespace kirna::platform
