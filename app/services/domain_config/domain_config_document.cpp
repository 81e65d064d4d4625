#include "app/services/domain_config/domain_config_document.h"

#include <limits>
#include <string>

#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

bool validLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!alnum(label.front()) || !alnum(label.back())) return false;
  for (char c : label) {
    if (!alnum(c) && c != '-') return false;
  }
  return true;
}

std::optional<DomainEntry::Role> roleFrom(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "site_mirror") return DomainEntry::Role::siteMirror;
  if (text == "api") return DomainEntry::Role::api;
  if (text == "door") return DomainEntry::Role::door;
  if (text == "mail_links") return DomainEntry::Role::mailLinks;
  return std::nullopt;
}

std::optional<DomainEntry::Status> statusFrom(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "active") return DomainEntry::Status::active;
  if (text == "blocked_ru") return DomainEntry::Status::blocked;
  if (text == "standby") return DomainEntry::Status::standby;
  return std::nullopt;
}

const json::Json* member(const json::Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<DomainEntry> entryFrom(const json::Json& object) {
  const json::Json* host = member(object, "host");
  const json::Json* role = member(object, "role");
  const json::Json* status = member(object, "status");
  if (!host || !host->is_string() || !role || !status) return std::nullopt;

  DomainEntry entry;
  entry.host = std::string(text::trim(host->get_ref<const std::string&>()));
  if (entry.host != text::asciiLower(entry.host) || !DomainConfigDocument::validHost(entry.host)) return std::nullopt;
  const std::optional<DomainEntry::Role> r = roleFrom(*role);
  const std::optional<DomainEntry::Status> s = statusFrom(*status);
  if (!r || !s) return std::nullopt;
  entry.role = *r;
  entry.status = *s;
  if (const json::Json* priority = member(object, "priority")) {
    entry.priority = json::integerValue(*priority).value_or(DomainEntry::kDefaultPriority);
  }
  if (const json::Json* path = member(object, "api_path"); path && path->is_string()) {
    const std::string& text = path->get_ref<const std::string&>();
    if (text.starts_with('/')) entry.apiPath = text;
  }
  return entry;
}

}  // namespace

bool DomainConfigDocument::validHost(std::string_view host) {
  if (host.starts_with("*.")) host.remove_prefix(2);
  if (host.empty() || host.size() > 253) return false;
  int labels = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!validLabel(label)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

std::optional<DomainConfigDocument> DomainConfigDocument::tryParse(const json::Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const json::Json* schema = member(payload, "schema_version");
  const json::Json* version = member(payload, "version");
  const json::Json* kind = member(payload, "kind");
  const json::Json* domains = member(payload, "domains");
  if (!schema || !schema->is_number() || *schema != kSchemaVersion) return std::nullopt;
  if (!kind || !kind->is_string() || kind->get_ref<const std::string&>() != kKind) return std::nullopt;
  if (!domains || !domains->is_array() || !version) return std::nullopt;
  const std::optional<std::int64_t> v = json::integerValue(*version);
  if (!v) return std::nullopt;

  DomainConfigDocument document;
  document.version = *v;
  for (const json::Json& element : *domains) {
    if (!element.is_object()) continue;
    if (std::optional<DomainEntry> entry = entryFrom(element)) document.entries.push_back(std::move(*entry));
  }
  return document;
}

}  // namespace korvel::app
