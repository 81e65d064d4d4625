#pragma once

// The short technical description of a voice failure that the voice controls show under
// their message: "HTTP 503 tts_down", "no response" for a request that reached no server,
// else the failure's own text.
//
//   engine._errorDetail = describeVoiceFailure(std::current_exception());

#include <exception>
#include <string>

namespace korvel::app {

std::string describeVoiceFailure(const std::exception_ptr& error);

}  // namespace korvel::app
