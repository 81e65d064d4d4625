/*
 * Turns an account's rule text into a checked JSON list and puts it into the features of a start.
 * The members that return futures wrap coroutines from the unnamed namespace, and load, save and
 * startOptions all pass the text through parse, so it meets the same rules when written, read back
 * and used. The text itself lives in Preferences under a key made from the account owner. Because
 * the account can change while a coroutine waits, the scope is checked again after each wait.
 */
#include "app/services/draxo/native/windows_local_dns.h"

#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/ascii_case.h"
#include "lib/text/dns_name.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::StateError;
using toolkit::async::Task;
using toolkit::io::net::IpAddress;

namespace {

// The "features" text is the app's own, made by the start options; still bounded before it is read.
constexpr std::size_t kMaxFeaturesBytes = 256 * 1024;
constexpr std::size_t kCompanyDeviceIdLength = 32;
// Kept in lower case, since _companyManagedDevice lowers the start of the id before comparing.
constexpr std::string_view kCompanyDevicePrefix = "c0b0c0b0";

// The lines of a text, cut at every CR and LF; a CR LF pair leaves an empty piece, which is
// blank and skipped like every blank line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  // Runs one step past the last character so that a last line without a terminator is cut too:
  // "a\r\nb" gives "a", "" and "b", and an empty text gives one empty piece.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      out.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  return out;
}

// The domain of a rule in its compared form, or none when it breaks the format.
std::optional<std::string> ruleDomain(std::string_view raw) {
  std::string domain = text::asciiLower(text::trimUnicodeSpace(raw));
  // Just one dot is removed: "Corp.Local." becomes "corp.local", while a second trailing dot stays
  // for the name check to judge.
  if (domain.ends_with('.')) domain.pop_back();
  if (domain.find('.') == std::string::npos) return std::nullopt;
  if (!text::isDnsName(domain, text::DnsLetters::lowerOnly, 2)) return std::nullopt;
  if (IpAddress::parse(domain)) return std::nullopt;
  return domain;
}

// Compares the second byte under the mask: with 172, 16 and 0xF0, the byte 31 gives 16 and
// matches, while 32 stays 32 and does not.
bool inRange(const std::array<std::uint8_t, 16>& b, std::uint8_t first, std::uint8_t second, std::uint8_t mask) {
  return b[0] == first && (b[1] & mask) == second;
}

// Makes the key before the first wait, so a signed-out or outdated scope fails before the
// preferences are opened. The parse result is dropped; the call is there for its exception.
Task<std::string> loadTask(AccountRequestScope scope) {
  const std::string key = WindowsLocalDns::_key(scope);
  const Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  // Checked before the read, so that a text is not handed out for an account that was replaced
  // while the preferences opened.
  scope.requireCurrent();
  // An absent text becomes "", which parse accepts as an empty list of rules.
  const std::string text = prefs->getString(key).value_or("");
  (void)WindowsLocalDns::parse(text);
  co_return text;
}

// Parsing comes first, so a broken text throws before the store is touched and the earlier text
// stays. A text of blank lines passes and is stored as "", which removes the rules.
Task<> saveTask(AccountRequestScope scope, std::string text) {
  (void)WindowsLocalDns::parse(text);
  const std::string key = WindowsLocalDns::_key(scope);
  const Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  scope.requireCurrent();
  const Future<bool> writing = prefs->setString(key, std::string(text::trimUnicodeSpace(text)));
  const bool written = co_await writing;
  // The write is not undone here; a caller whose account changed meanwhile gets the scope's
  // failure, even when the store also failed to write.
  scope.requireCurrent();
  if (!written) throw StateError(WindowsLocalDns::kNotSaved);
}

// Settles the cases without rules before it reads the store, then adds the rules to a copy of the
// options. Exceptions from the scope, the load or the features text pass on to the caller.
Task<channels::EncodableMap> startOptionsTask(channels::EncodableMap options, AccountRequestScope scope,
                                              json::Json payload) {
  // Must come before load, because _key throws for an empty owner and would end a signed-out
  // start.
  if (scope.owner().empty()) co_return options;
  scope.requireCurrent();
  // An empty optional is not equal to "free", so a payload that yields no profile type goes on to
  // the rules.
  if (json::textMember(payload, "profile_type") == std::optional<std::string>("free") ||
      WindowsLocalDns::_companyManagedDevice(payload)) {
    co_return options;
  }
  const Future<std::string> loading = WindowsLocalDns::load(scope);
  // Load has checked this text already, but it returns text only, so the list is built again here.
  const json::Json rules = WindowsLocalDns::parse(co_await loading);
  scope.requireCurrent();
  if (rules.empty()) co_return options;

  std::string featuresText;
  if (const channels::EncodableValue* value = options.find("features")) {
    const std::string* text = value->getIf<std::string>();
    // Features of another type end the start instead of being overwritten by an object that holds
    // just the rules.
    if (text == nullptr) throw StateError("Draxo start features are not a JSON object");
    featuresText = *text;
  }
  json::Json features = json::Json::object();
  if (!featuresText.empty()) {
    std::optional<json::Json> read = json::readBounded(featuresText, kMaxFeaturesBytes);
    if (!read || !read->is_object()) throw StateError("Draxo start features are not a JSON object");
    features = std::move(*read);
  }
  // Replaces a "local_dns" member that is already there and leaves the other features as they
  // were.
  features["local_dns"] = rules;
  json::Result<std::string> written = json::writeCompact(features, json::Utf8Policy::RefuseInvalid);
  if (!written) throw StateError("Draxo start features could not be written");
  channels::EncodableMap copy = options;
  copy.set("features", std::move(*written));
  co_return copy;
}

}  // namespace

json::Json WindowsLocalDns::parse(const std::string& text) {
  json::Json rules = json::Json::array();
  std::set<std::string> domains;
  for (std::string_view line : lines(text)) {
    if (text::trimUnicodeSpace(line).empty()) continue;
    const std::vector<std::string_view> parts = text::split(line, '=');
    // Both a line without "=" and one with two of them fail here, as they split into one and three
    // parts.
    if (parts.size() != 2) throw LocalDnsFormatError(kInvalidRule);
    const std::optional<std::string> domain = ruleDomain(parts[0]);
    // Repeats are found in the compared form, so "Corp.Local" and "corp.local." count as the same
    // domain.
    if (!domain || !domains.insert(*domain).second) throw LocalDnsFormatError(kInvalidDomain);
    const std::vector<std::string_view> pieces = text::split(parts[1], ',');
    // Counted before repeats are dropped: the same address written four times is refused, written
    // twice it is kept once.
    if (pieces.empty() || pieces.size() > kMaxResolvers) throw LocalDnsFormatError(kPrivateResolverRequired);
    json::Json resolvers = json::Json::array();
    std::set<std::string> seen;
    for (std::string_view piece : pieces) {
      const std::string resolver(text::trimUnicodeSpace(piece));
      if (!_privateIPv4(resolver)) throw LocalDnsFormatError(kPrivateResolverRequired);
      if (seen.insert(resolver).second) resolvers.push_back(resolver);
    }
    rules.push_back(json::Json{{"domain", *domain}, {"resolvers", std::move(resolvers)}});
  }
  // Comes after the loop, so a faulty line is reported ahead of the count; 16 rules pass and 17
  // throw.
  if (rules.size() > kMaxRules) throw LocalDnsFormatError(kTooManyRules);
  return rules;
}

// Printing the parsed address and comparing it with the input enforces the canonical form: a
// spelling that the parser reads but prints differently is refused. The ranges are then tested on
// the leading bytes.
bool WindowsLocalDns::_privateIPv4(const std::string& text) {
  const std::optional<IpAddress> address = IpAddress::parse(text);
  if (!address || !address->isV4() || address->toString() != text) return false;
  const auto& b = address->bytes();
  // The tunnel's own range, whose resolver is 10.203.0.1.
  if (b[0] == 10 && b[1] == 203 && b[2] == 0) return false;
  return b[0] == 10 || inRange(b, 172, 16, 0xF0) || inRange(b, 192, 168, 0xFF) || inRange(b, 169, 254, 0xFF);
}

// The scope is checked before its owner, so an outdated scope is reported as such even when it is
// signed out.
std::string WindowsLocalDns::_key(const AccountRequestScope& scope) {
  scope.requireCurrent();
  if (scope.owner().empty()) throw StateError(kSignInRequired);
  return kKeyPrefix + text::percentEncodeComponent(scope.owner());
}

// The length test comes first, so the prefix cut lies inside the id. The other 24 characters are
// not examined, and a payload without an id counts as not managed.
bool WindowsLocalDns::_companyManagedDevice(const json::Json& payload) {
  const std::optional<std::string> deviceId = json::textMember(payload, "device_id");
  return deviceId && deviceId->size() == kCompanyDeviceIdLength &&
         text::asciiLower(std::string_view(*deviceId).substr(0, kCompanyDevicePrefix.size())) == kCompanyDevicePrefix;
}

Future<std::string> WindowsLocalDns::load(AccountRequestScope scope) { return loadTask(std::move(scope)).future(); }

Future<void> WindowsLocalDns::save(AccountRequestScope scope, std::string text) {
  return saveTask(std::move(scope), std::move(text)).future();
}

Future<channels::EncodableMap> WindowsLocalDns::startOptions(channels::EncodableMap options, AccountRequestScope scope,
                                                            json::Json payload) {
  return startOptionsTask(std::move(options), std::move(scope), std::move(payload)).future();
}

}  // namespace korvel::app
