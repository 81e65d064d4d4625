#include "app/models/autofix/autofix_next.h"

#include <array>

#include "app/models/autofix/autofix_json.h"

namespace korvel::app {
namespace {

struct NextText {
  AutofixNext::Value next;
  std::string_view wire;
  std::string_view name;
};

constexpr std::array<NextText, 5> kNexts{{
    {AutofixNext::reconnect, "reconnect", "reconnect"},
    {AutofixNext::localProtocol, "local_protocol", "localProtocol"},
    {AutofixNext::checkout, "checkout", "checkout"},
    {AutofixNext::localDevice, "local_device", "localDevice"},
    {AutofixNext::none, "none", "none"},
}};

}  // namespace

AutofixNext AutofixNext::parse(std::string_view text) {
  for (const NextText& n : kNexts) {
    if (n.wire == text) return n.next;
  }
  return none;
}

AutofixNext AutofixNext::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixNext::wire() const { return kNexts[static_cast<std::size_t>(_value)].wire; }

std::string_view AutofixNext::name() const { return kNexts[static_cast<std::size_t>(_value)].name; }

std::string toString(AutofixNext next) { return "AutofixNext." + std::string(next.name()); }

}  // namespace korvel::app
