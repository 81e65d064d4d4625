#pragma once

// WindowsLocalDns: the user's per-domain DNS rules for the Draxo tunnel. While the tunnel
// carries all traffic, names of a company's or a home network's own domains are still
// answered by that network's private resolvers: the rules are stored per account, checked,
// and handed to the tunnel core inside the "features" JSON of every Draxo start's options
// as "local_dns".
//
//   json::Json rules = WindowsLocalDns::parse("intranet.corp = 10.1.2.3, 10.1.2.4");
//   // [{"domain":"intranet.corp","resolvers":["10.1.2.3","10.1.2.4"]}]
//   std::string text = co_await WindowsLocalDns::load(scope);
//   co_await WindowsLocalDns::save(scope, text);
//   EncodableMap options = co_await WindowsLocalDns::startOptions(std::move(options), scope, payload);
//
// Rule text: one rule per line (LF, CR LF or CR; blank lines skipped), "domain = resolver,
// resolver". The domain is compared in lower case without one trailing dot, has at least
// two labels of letters, digits and "-", is no IP address and is not repeated. One to three
// resolvers, each a private IPv4 address written in canonical form, outside the tunnel's own
// 10.203.0.0/24. At most 16 rules. A broken text raises LocalDnsFormatError with the text of
// the rule it breaks.
//
// The rules are stored, trimmed, under "draxo.local_dns.v1." and the URI-component-encoded
// account owner; a signed-out scope has none ("Sign in required"). Free profiles and
// company-managed devices never get rules. Every step requires the scope to be current
// (AccountRequestSuperseded), so rules never reach another account's tunnel.

#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

// A rule text that breaks the format; the message is one of WindowsLocalDns's error texts.
class LocalDnsFormatError : public toolkit::async::AppException {
 public:
  explicit LocalDnsFormatError(std::string message) : AppException("LocalDnsFormatError", std::move(message)) {}
};

class WindowsLocalDns {
 public:
  static constexpr const char* kKeyPrefix = "draxo.local_dns.v1.";
  static constexpr std::size_t kMaxRules = 16;
  static constexpr std::size_t kMaxResolvers = 3;

  // Format errors.
  static constexpr const char* kInvalidRule = "Invalid DNS rule";
  static constexpr const char* kInvalidDomain = "Invalid DNS domain";
  static constexpr const char* kPrivateResolverRequired = "Private IPv4 DNS required";
  static constexpr const char* kTooManyRules = "Too many DNS rules";
  // State errors.
  static constexpr const char* kSignInRequired = "Sign in required";
  static constexpr const char* kNotSaved = "DNS settings were not saved";

  // The rules of a text as a JSON list of {"domain", "resolvers"}; throws LocalDnsFormatError.
  static json::Json parse(const std::string& text);
  // A private IPv4 address in canonical dotted form, outside the tunnel's own range.
  static bool _privateIPv4(const std::string& text);
  // The preference key of the scope's account; throws for a scope that is not current and
  // StateError kSignInRequired for a signed-out one.
  static std::string _key(const AccountRequestScope& scope);

  // The stored text ("" when none); a stored text that no longer parses raises its format error.
  static toolkit::async::Future<std::string> load(AccountRequestScope scope);
  // Checks and stores the text trimmed; StateError kNotSaved when the store did not write.
  static toolkit::async::Future<void> save(AccountRequestScope scope, std::string text);

  // The Draxo client's start options with the account's rules added to their "features"
  // (the options handed in are not changed); unchanged when signed out, for a free profile,
  // a company-managed device or without rules. A failure ends the start.
  static toolkit::async::Future<toolkit::channels::EncodableMap> startOptions(toolkit::channels::EncodableMap options,
                                                                              AccountRequestScope scope,
                                                                              json::Json payload);
  // A company-managed device: a device id of 32 characters beginning with "c0b0c0b0" in any case.
  static bool _companyManagedDevice(const json::Json& payload);
};

}  // namespace korvel::app
