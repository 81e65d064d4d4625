#include "app/services/account/device_links.h"

#include <exception>

#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/site/site_host_settings.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::size_t kLongestText = 600;

bool isCodeCharacter(char c) {
  if (c >= '2' && c <= '9') return true;
  return c >= 'A' && c <= 'Z' && c != 'I' && c != 'O';
}

// "ABCD-EFGH" with code characters only.
bool hasCodeShape(std::string_view code) {
  if (code.size() != 9 || code[4] != '-') return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (i != 4 && !isCodeCharacter(code[i])) return false;
  }
  return true;
}

bool isOwnWebHost(const std::string& host) {
  const std::string own = text::asciiLower(SiteHostSettings{}.primaryDomain);
  return host == own || host == "www." + own || SiteEndpoint::isOwnedWebsiteHost(host);
}

Task<> storeCode(std::string code, std::int64_t nowMillis) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> codeStored = prefs->setString(std::string(DeviceLinks::kPendingCodeKey), code);
    co_await codeStored;
    Future<bool> timeStored = prefs->setInt(std::string(DeviceLinks::kPendingAtKey), nowMillis);
    co_await timeStored;
  } catch (...) {
    log::debug("", "DeviceLinks: не удалось сохранить код: " + toolkit::async::describe(std::current_exception()));
  }
}

Task<> setPendingTask(DeviceLinks* links, std::string code, std::int64_t nowMillis) {
  Task<> storing = storeCode(code, nowMillis);
  co_await storing;
  auto& latest = links->latest();
  // Listeners hear the same code again: it may be a second request for it.
  if (latest.value() == code) latest.setValue(std::nullopt);
  latest.setValue(code);
}

Task<> clearTask(DeviceLinks* links) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> codeRemoved = prefs->remove(std::string(DeviceLinks::kPendingCodeKey));
    co_await codeRemoved;
    Future<bool> timeRemoved = prefs->remove(std::string(DeviceLinks::kPendingAtKey));
    co_await timeRemoved;
  } catch (...) {
  }
  links->latest().setValue(std::nullopt);
}

Task<std::optional<std::string>> pendingTask(DeviceLinks* links, std::int64_t nowMillis) {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await Preferences::getInstance();
  } catch (...) {
    co_return std::nullopt;
  }
  std::optional<std::string> code = prefs->getString(DeviceLinks::kPendingCodeKey);
  if (!code) co_return std::nullopt;
  const std::int64_t at = prefs->getInt(DeviceLinks::kPendingAtKey).value_or(0);
  const std::int64_t age = nowMillis - at;
  if (age >= 0 && age <= DeviceLinks::kFreshMillis) co_return code;
  try {
    co_await links->clearPendingCode();
  } catch (...) {
  }
  co_return std::nullopt;
}

Task<bool> considerTask(DeviceLinks* links, std::string text) {
  std::optional<std::string> code = DeviceLinks::codeFromText(text);
  if (!code) co_return false;
  Future<void> setting = links->setPendingCode(*code);
  co_await setting;
  co_return true;
}

}  // namespace

DeviceLinks& DeviceLinks::instance() {
  static auto* links = new DeviceLinks();
  return *links;
}

std::optional<std::string> DeviceLinks::_valid(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string code;
  for (char c : *text) {
    if (text::isAsciiSpace(c)) continue;
    code += text::asciiUpper(c);
  }
  if (code.size() == 8 && code.find('-') == std::string::npos) code.insert(4, "-");
  if (!hasCodeShape(code)) return std::nullopt;
  return code;
}

std::optional<std::string> DeviceLinks::codeFromText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string trimmed(text::trim(*text));
  if (trimmed.empty() || trimmed.size() > kLongestText) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(trimmed);
  if (!url) return _valid(trimmed);
  const std::string& scheme = url->schemeLower();
  const bool web = (scheme == "https" || scheme == "http") && isOwnWebHost(url->hostLower());
  const bool app = scheme == "korvelvpn" && url->hostLower() == "link";
  if (!web && !app) return std::nullopt;
  std::vector<std::string_view> parts;
  for (const std::string_view part : text::split(url->path(), '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  if (web && (parts.size() != 1 || parts[0] != "link")) return std::nullopt;
  if (app && !parts.empty()) return std::nullopt;
  if (!url->query()) return std::nullopt;
  for (const auto& [name, value] : text::formFields(*url->query())) {
    if (name == "code") return _valid(value);
  }
  return std::nullopt;
}

Future<void> DeviceLinks::setPendingCode(std::string code) {
  return setPendingTask(this, std::move(code), nowMillis()).future();
}

Future<std::optional<std::string>> DeviceLinks::pendingCode() { return pendingTask(this, nowMillis()).future(); }

Future<void> DeviceLinks::clearPendingCode() { return clearTask(this).future(); }

Future<bool> DeviceLinks::consider(std::string text) { return considerTask(this, std::move(text)).future(); }

void DeviceLinks::reset() {
  _latest.setValue(std::nullopt);
  _clock = nullptr;
}

std::int64_t DeviceLinks::nowMillis() const {
  if (_clock) return time::toUnixMillis(_clock->wallNow());
  static time::SystemClock system;
  return time::toUnixMillis(system.wallNow());
}

}  // namespace korvel::app
