#pragma once

// AudioException: the audio layer could not do what it was asked (no device, a file it
// cannot load, a recorder that refused to start), with the reason as its message.

#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::audio {

class AudioException : public toolkit::async::AppException {
 public:
  explicit AudioException(std::string message) : AppException("AudioException", std::move(message)) {}
};

}  // namespace korvel::audio
