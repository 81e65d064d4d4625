#include "windows/vpn_bridge/draxo/notice/notice_texts.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "lib/json/writer.h"
#include "windows/vpn_bridge/channel_arguments.h"

namespace korvel::runner {

namespace {

using toolkit::channels::EncodableMap;

// The configuration's text members, in the order the canonical text writes them.
constexpr std::array<std::string_view, 9> kConfigurationTexts = {
    "owner_epoch", "auth_binding", "payload_sha256", "command_nonce", "service_id",
    "title",       "body",         "action_title",   "permission"};

// `"key":"value"` with both quoted.
void appendMember(std::string& out, std::string_view key, std::string_view value) {
  out += json::JsonQuote(key);
  out += ':';
  out += json::JsonQuote(value);
}

}  // namespace

std::string BuildAppRoutesJson(const EncodableMap& arguments) {
  const auto* routes = arguments.find("app_routes");
  const auto* table = routes != nullptr ? routes->getIf<EncodableMap>() : nullptr;
  if (table == nullptr) return "{}";

  std::vector<std::pair<const std::string*, const std::string*>> accepted;
  for (const auto& [key, value] : *table) {
    const auto* name = key.getIf<std::string>();
    const auto* route = value.getIf<std::string>();
    if (name == nullptr || route == nullptr) continue;
    if (name->empty() || name->size() > kMaxAppRouteKeyBytes || route->size() > kMaxAppRouteValueBytes) continue;
    accepted.emplace_back(name, route);
  }
  // Keys are unique in a map; std::string orders them byte by byte, as unsigned bytes.
  std::sort(accepted.begin(), accepted.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  if (accepted.size() > kMaxAppRoutes) accepted.resize(kMaxAppRoutes);

  std::string out = "{";
  std::string member;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    member.clear();
    if (i != 0) member += ',';
    appendMember(member, *accepted[i].first, *accepted[i].second);
    // Room is kept for the closing brace; the pairs after one that does not fit go too.
    if (out.size() + member.size() + 1 > kMaxAppRoutesJsonBytes) break;
    out += member;
  }
  out += '}';
  return out;
}

std::string BuildBlockNoticeConfigurationJson(const EncodableMap& arguments) {
  const auto* value = arguments.find("block_notice_configuration");
  if (value == nullptr) value = arguments.find("configuration");
  const auto* configuration = value != nullptr ? value->getIf<EncodableMap>() : nullptr;
  if (configuration == nullptr) return {};

  const auto* schema = configuration->find("schema_version");
  if (schema == nullptr || schema->asInteger() != 1) return {};
  const auto* enabledValue = configuration->find("enabled");
  const auto* enabled = enabledValue != nullptr ? enabledValue->getIf<bool>() : nullptr;
  if (enabled == nullptr) return {};

  std::string out = R"({"schema_version":1,"enabled":)";
  out += *enabled ? "true" : "false";
  for (const std::string_view key : kConfigurationTexts) {
    const auto* member = configuration->find(key);
    const auto* text = member != nullptr ? member->getIf<std::string>() : nullptr;
    if (text == nullptr || text->size() > kMaxNoticeConfigurationTextBytes) return {};
    out += ',';
    appendMember(out, key, *text);
  }
  out += '}';
  return out;
}

std::string BuildBlockNoticeRequestJson(const EncodableMap& arguments, std::string_view configuration) {
  std::string out = "{";
  bool first = true;
  for (const std::string_view key : {"draxo_request", "owner_epoch", "command_nonce", "auth_binding"}) {
    if (!first) out += ',';
    first = false;
    appendMember(out, key, GetMapString(arguments, key));
  }
  if (!configuration.empty()) {
    out += R"(,"configuration":)";
    out += configuration;
  }
  out += '}';
  return out;
}

}  // namespace korvel::runner
