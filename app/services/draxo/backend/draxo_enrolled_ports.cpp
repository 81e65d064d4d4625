#include "app/services/draxo/backend/draxo_enrolled_ports.h"

#include <cstdint>
#include <map>
#include <string_view>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/utf16.h"

namespace korvel::app {

namespace {

struct Remembered {
  std::uint64_t order = 0;
  int port = 0;
};

struct Table {
  std::map<std::string, Remembered> byService;
  std::uint64_t next = 0;
};

Table& table() {
  static auto* t = new Table;
  return *t;
}

std::optional<int> endpointPortOf(const json::Json& data) {
  if (!data.is_object()) return std::nullopt;
  const auto payload = data.find("payload");
  if (payload == data.end() || !payload->is_string()) return std::nullopt;
  const std::string& text = payload->get_ref<const std::string&>();
  if (text.empty() || text::utf16Length(text) > DraxoEnrolledPorts::kMaxPayloadChars) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(text);
  if (!bytes) return std::nullopt;
  const json::Result<json::Json> decoded =
      json::parseStrict(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!decoded.ok() || !decoded.value().is_object()) return std::nullopt;
  const auto endpoint = decoded.value().find("endpoint");
  if (endpoint == decoded.value().end() || !endpoint->is_object()) return std::nullopt;
  const auto port = endpoint->find("port");
  if (port == endpoint->end() || !port->is_number_integer()) return std::nullopt;
  if (port->is_number_unsigned()) {
    const auto value = port->get<std::uint64_t>();
    if (value >= 1 && value <= 65535) return static_cast<int>(value);
    return std::nullopt;
  }
  const auto value = port->get<std::int64_t>();
  if (value >= 1 && value <= 65535) return static_cast<int>(value);
  return std::nullopt;
}

}  // namespace

void DraxoEnrolledPorts::rememberEnrolled(const std::string& serviceId, const json::Json& data) {
  const std::optional<int> port = endpointPortOf(data);
  if (!port) return;
  Table& t = table();
  t.byService[serviceId] = Remembered{t.next++, *port};
  while (t.byService.size() > kMaxServices) {
    auto oldest = t.byService.begin();
    for (auto it = t.byService.begin(); it != t.byService.end(); ++it) {
      if (it->second.order < oldest->second.order) oldest = it;
    }
    t.byService.erase(oldest);
  }
}

std::optional<int> DraxoEnrolledPorts::port(const std::string& serviceId) {
  const auto& byService = table().byService;
  const auto it = byService.find(serviceId);
  if (it == byService.end()) return std::nullopt;
  return it->second.port;
}

void DraxoEnrolledPorts::reset() {
  table().byService.clear();
  table().next = 0;
}

}  // namespace korvel::app
