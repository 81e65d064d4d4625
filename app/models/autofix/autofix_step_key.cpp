#include "app/models/autofix/autofix_step_key.h"

#include <array>

#include "app/models/autofix/autofix_json.h"

namespace korvel::app {
namespace {

constexpr std::array<std::string_view, 5> kWire{"node", "russia", "internet", "devices", "solution"};

}  // namespace

std::optional<AutofixStepKey> AutofixStepKey::parse(std::string_view text) {
  for (std::size_t i = 0; i < kWire.size(); ++i) {
    if (kWire[i] == text) return AutofixStepKey(static_cast<Value>(i));
  }
  return std::nullopt;
}

std::optional<AutofixStepKey> AutofixStepKey::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixStepKey::wire() const { return kWire[static_cast<std::size_t>(_value)]; }

std::string toString(AutofixStepKey key) { return "AutofixStepKey." + std::string(key.name()); }

}  // namespace korvel::app
