/*
 * Builds a print device failure that keeps its code, failing step and text apart, while what()
 * joins all three through failure_text.
 */
#include "platform/failure_text.h"
#include "platform/print_device.h"

namespace kirna::platform {

PrintDeviceError::PrintDeviceError(long code, std::string function, std::string message)
    : std::runtime_error(failure_text(code, function, message)),
      code_(code),
      function_(std::move(function)),
      message_(std::move(message)) {}

}  // namespace kirna::platform
