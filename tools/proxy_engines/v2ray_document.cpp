#include "tools/proxy_engines/v2ray_document.h"

#include <array>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::tools::proxy_engines {

namespace {

using json::Json;

constexpr std::array<std::string_view, 3> kXrayOnlySecurities{"xtls", "reality", ""};
constexpr std::array<std::string_view, 3> kXrayOnlyNetworks{"xhttp", "splithttp", "httpupgrade"};
constexpr std::array<std::string_view, 4> kXrayOnlySettings{"xtlsSettings", "realitySettings", "xhttpSettings",
                                                            "splithttpSettings"};

bool listed(std::string_view value, std::span<const std::string_view> list) {
  for (std::string_view entry : list) {
    if (!entry.empty() && entry == value) return true;
  }
  return false;
}

// Walks every object of the document: refuses what v2ray lacks, renames what it names
// otherwise. Answers the first refusal.
std::optional<std::string> adapt(Json& value) {
  if (value.is_array()) {
    for (auto& item : value) {
      if (auto refused = adapt(item)) return refused;
    }
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  if (auto flow = value.find("flow"); flow != value.end() && flow->is_string()) {
    const auto text = flow->get<std::string>();
    if (!text.empty()) return "XTLS flow " + text;
    value.erase(flow);
  }
  if (auto security = value.find("security"); security != value.end() && security->is_string() &&
                                              listed(security->get<std::string>(), kXrayOnlySecurities)) {
    return "security " + security->get<std::string>();
  }
  for (std::string_view key : kXrayOnlySettings) {
    if (value.contains(key)) return std::string(key);
  }
  if (auto network = value.find("network"); network != value.end() && network->is_string()) {
    const auto text = network->get<std::string>();
    if (listed(text, kXrayOnlyNetworks)) return "transport " + text;
    if (text == "raw") *network = "tcp";
  }
  if (auto raw = value.find("rawSettings"); raw != value.end()) {
    Json settings = *raw;
    value.erase(raw);
    value["tcpSettings"] = std::move(settings);
  }
  if (auto method = value.find("method"); method != value.end() && method->is_string() &&
                                          method->get<std::string>().starts_with("2022-")) {
    return "Shadowsocks method " + method->get<std::string>();
  }
  for (auto& [key, member] : value.items()) {
    (void)key;
    if (auto refused = adapt(member)) return refused;
  }
  return std::nullopt;
}

// Every outbound's sockets carry the mark; other socket options of an outbound stay.
void markOutbounds(Json& document, std::uint32_t mark) {
  auto outbounds = document.find("outbounds");
  if (outbounds == document.end() || !outbounds->is_array()) return;
  for (auto& outbound : *outbounds) {
    if (!outbound.is_object()) continue;
    Json& stream = outbound["streamSettings"];
    if (!stream.is_object()) stream = Json::object();
    Json& options = stream["sockopt"];
    if (!options.is_object()) options = Json::object();
    options["mark"] = mark;
  }
}

}  // namespace

V2rayDocument v2rayDocument(std::string_view xrayDocument, std::size_t maxBytes, std::uint32_t socketMark) {
  V2rayDocument out;
  auto document = json::readBounded(xrayDocument, maxBytes);
  if (!document || !document->is_object()) {
    out.invalid = true;
    return out;
  }
  if (auto refused = adapt(*document)) {
    out.unsupported = std::move(refused);
    return out;
  }
  if (socketMark != 0) markOutbounds(*document, socketMark);
  auto text = json::writeCompact(*document, json::Utf8Policy::RefuseInvalid);
  if (!text) {
    out.invalid = true;
    return out;
  }
  out.text = std::move(*text);
  return out;
}

}  // namespace korvel::tools::proxy_engines
