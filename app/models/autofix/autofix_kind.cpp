#include "app/models/autofix/autofix_kind.h"

#include <array>
#include <utility>

#include "app/models/autofix/autofix_json.h"

namespace korvel::app {
namespace {

struct KindText {
  AutofixKind::Value kind;
  std::string_view wire;
  std::string_view name;
};

constexpr std::array<KindText, 9> kKinds{{
    {AutofixKind::protocol, "protocol", "protocol"},
    {AutofixKind::changeIp, "change_ip", "changeIp"},
    {AutofixKind::changeLocation, "change_location", "changeLocation"},
    {AutofixKind::redeploy, "redeploy", "redeploy"},
    {AutofixKind::splitExisting, "split_existing", "splitExisting"},
    {AutofixKind::splitBuy, "split_buy", "splitBuy"},
    {AutofixKind::splitTrial, "split_trial", "splitTrial"},
    {AutofixKind::device, "device", "device"},
    {AutofixKind::none, "none", "none"},
}};

struct StatusText {
  AutofixStatus::Value status;
  std::string_view code;
  std::string_view name;
};

constexpr std::array<StatusText, 7> kStatuses{{
    {AutofixStatus::running, "running", "running"},
    {AutofixStatus::ready, "ready", "ready"},
    {AutofixStatus::applying, "applying", "applying"},
    {AutofixStatus::applied, "applied", "applied"},
    {AutofixStatus::failed, "failed", "failed"},
    {AutofixStatus::noSolution, "no_solution", "noSolution"},
    {AutofixStatus::unknown, "unknown", "unknown"},
}};

}  // namespace

AutofixKind AutofixKind::parse(std::string_view text) {
  for (const KindText& k : kKinds) {
    if (k.wire == text) return k.kind;
  }
  return none;
}

AutofixKind AutofixKind::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixKind::wire() const { return kKinds[static_cast<std::size_t>(_value)].wire; }

std::string_view AutofixKind::name() const { return kKinds[static_cast<std::size_t>(_value)].name; }

AutofixStatus AutofixStatus::parse(std::string_view text) {
  // "unknown" is no wire text of its own; it reads as unknown either way.
  for (const StatusText& s : kStatuses) {
    if (s.code == text) return s.status;
  }
  return unknown;
}

AutofixStatus AutofixStatus::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixStatus::code() const { return kStatuses[static_cast<std::size_t>(_value)].code; }

std::string_view AutofixStatus::name() const { return kStatuses[static_cast<std::size_t>(_value)].name; }

std::string toString(AutofixKind kind) { return "AutofixKind." + std::string(kind.name()); }

std::string toString(AutofixStatus status) { return "AutofixStatus." + std::string(status.name()); }

}  // namespace korvel::app
