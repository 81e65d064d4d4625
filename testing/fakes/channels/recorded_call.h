#pragma once

// RecordedCall: one call a fake runner channel received, kept for assertions.

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::testing::fakes {

struct RecordedCall {
  std::size_t index = 0;  // position among the channel's calls, from 0
  std::string method;
  toolkit::channels::EncodableValue arguments;
  time::MonoTime at{};  // arrival, on the executor's clock

  // The argument map's entry under `key`, or nullptr.
  const toolkit::channels::EncodableValue* argument(std::string_view key) const { return arguments.find(key); }
  // The entry as text; "" when absent or not text.
  std::string text(std::string_view key) const {
    const auto* v = argument(key);
    const auto* s = v != nullptr ? v->getIf<std::string>() : nullptr;
    return s != nullptr ? *s : std::string();
  }
};

}  // namespace korvel::testing::fakes
