#include "app/models/autofix/autofix_step_state.h"

#include <array>

#include "app/models/autofix/autofix_json.h"

namespace korvel::app {
namespace {

constexpr std::array<std::string_view, 6> kWire{"pending", "running", "ok", "warn", "fail", "skipped"};

}  // namespace

AutofixStepState AutofixStepState::parse(std::string_view text) {
  for (std::size_t i = 0; i < kWire.size(); ++i) {
    if (kWire[i] == text) return AutofixStepState(static_cast<Value>(i));
  }
  return pending;
}

AutofixStepState AutofixStepState::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixStepState::wire() const { return kWire[static_cast<std::size_t>(_value)]; }

std::string toString(AutofixStepState state) { return "AutofixStepState." + std::string(state.name()); }

}  // namespace korvel::app
