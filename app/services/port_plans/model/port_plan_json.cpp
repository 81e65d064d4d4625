#include "app/services/port_plans/model/port_plan_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "lib/json/members.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

constexpr std::int64_t kIntLow = std::numeric_limits<int>::min();
constexpr std::int64_t kIntHigh = std::numeric_limits<int>::max();

std::optional<int> fitting(std::int64_t value) {
  if (value < kIntLow || value > kIntHigh) return std::nullopt;
  return static_cast<int>(value);
}

// Decimal only: the shared integer reader also takes hexadecimal, which a port text is not.
std::optional<int> decimalText(std::string_view text) {
  if (text.find_first_of("xX") != std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> value = text::integerText(text);
  return value ? fitting(*value) : std::nullopt;
}

void addProto(std::vector<PortProto>& protos, std::string_view word) {
  const std::string name = text::trimmedAsciiLower(word);
  std::optional<PortProto> proto;
  if (name == "tcp") proto = PortProto::tcp;
  if (name == "udp") proto = PortProto::udp;
  if (!proto) return;
  for (PortProto known : protos) {
    if (known == *proto) return;
  }
  protos.push_back(*proto);
}

const json::Json* listMember(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

std::vector<PortSlot> slotsOf(const json::Json& object, std::string_view key, const std::vector<PortSlot>* inheritFrom) {
  std::vector<PortSlot> read;
  const json::Json* list = listMember(object, key);
  if (list == nullptr) return read;
  for (const json::Json& item : *list) {
    std::optional<bool> fixed;
    if (inheritFrom != nullptr && read.size() < inheritFrom->size()) fixed = (*inheritFrom)[read.size()].fixed;
    if (std::optional<PortSlot> slot = _slot(item, fixed)) read.push_back(std::move(*slot));
  }
  return read;
}

json::Json slotsToJson(const std::vector<PortSlot>& list) {
  json::Json items = json::Json::array();
  for (const PortSlot& slot : list) items.push_back(portSlotToJson(slot));
  return items;
}

}  // namespace

std::optional<int> _int(const json::Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const std::uint64_t unsignedValue = value.get<std::uint64_t>();
      return unsignedValue > static_cast<std::uint64_t>(kIntHigh) ? std::nullopt
                                                                   : std::optional<int>(static_cast<int>(unsignedValue));
    }
    return fitting(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    if (!std::isfinite(truncated) || truncated < static_cast<double>(kIntLow) || truncated > static_cast<double>(kIntHigh)) {
      return std::nullopt;
    }
    return static_cast<int>(truncated);
  }
  if (value.is_string()) return decimalText(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::vector<PortProto> _protos(const json::Json& value) {
  std::vector<PortProto> protos;
  if (value.is_array()) {
    for (const json::Json& item : value) {
      if (item.is_string()) addProto(protos, item.get_ref<const std::string&>());
    }
  } else if (value.is_string()) {
    const std::string_view all = value.get_ref<const std::string&>();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
      if (i == all.size() || all[i] == '+' || all[i] == ',' || text::isAsciiSpace(all[i])) {
        addProto(protos, all.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  return protos;
}

std::optional<PortSlot> _slot(const json::Json& value, std::optional<bool> fixed) {
  if (!value.is_object()) return std::nullopt;
  const json::Json* portValue = json::presentMember(value, "port");
  const std::optional<int> port = portValue != nullptr ? _int(*portValue) : std::nullopt;
  if (!port) return std::nullopt;
  const json::Json* protosValue = json::presentMember(value, "protos");
  std::vector<PortProto> protos = protosValue != nullptr ? _protos(*protosValue) : std::vector<PortProto>{};
  if (protos.empty()) return std::nullopt;
  const json::Json* endValue = json::presentMember(value, "end");
  std::optional<int> end = endValue != nullptr ? _int(*endValue) : std::nullopt;
  if (!end || *end < *port) end = port;
  return PortSlot{.port = *port,
                  .end = *end,
                  .protos = std::move(protos),
                  .fixed = fixed.value_or(json::booleanMember(value, "fixed") == true)};
}

std::optional<ProtocolPorts> protocolPortsFromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<std::string> key = json::textMember(value, "protocol");
  const std::optional<ProtocolKind> kind = key ? protocolKindFromKey(*key) : std::nullopt;
  if (!kind) return std::nullopt;
  std::vector<PortSlot> current = slotsOf(value, "slots", nullptr);
  std::vector<PortSlot> defaults = slotsOf(value, "defaults", &current);
  if (current.empty() && defaults.empty()) return std::nullopt;
  ProtocolPorts entry;
  entry.kind = *kind;
  entry.defaults = defaults.empty() ? current : std::move(defaults);
  entry.currentSlots = current.empty() ? entry.defaults : std::move(current);
  if (const json::Json* list = listMember(value, "fallback")) {
    for (const json::Json& item : *list) {
      if (std::optional<int> port = _int(item)) entry.fallback.push_back(*port);
    }
  }
  entry.recommended = isRecommendedKind(*kind);
  entry.offered = json::booleanMember(value, "offered") != false;
  return entry;
}

json::Json portSlotToJson(const PortSlot& slot) {
  json::Json protos = json::Json::array();
  for (PortProto proto : slot.protos) protos.push_back(proto == PortProto::tcp ? "tcp" : "udp");
  return json::Json{{"port", slot.port}, {"end", slot.end}, {"protos", std::move(protos)}, {"fixed", slot.fixed}};
}

json::Json protocolPortsToJson(const ProtocolPorts& entry) {
  json::Json fallback = json::Json::array();
  for (int port : entry.fallback) fallback.push_back(port);
  return json::Json{{"protocol", std::string(protocolKindKey(entry.kind))},
                    {"slots", slotsToJson(entry.currentSlots)},
                    {"defaults", slotsToJson(entry.defaults)},
                    {"fallback", std::move(fallback)},
                    {"offered", entry.offered}};
}

}  // namespace korvel::app
