// The texts of a refused port and of a refused read or save, with the values each text
// receives.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/port_plans/texts/failure_texts.h"
#include "app/services/port_plans/texts/refusal_texts.h"
#include "app/services/port_plans/rules/hidden_services.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

// Each text shows its key and the values it was given.
const l10n::Localizations& texts() {
  // Built once on the first call and kept for the whole run, so the returned reference stays
  // valid. The short texts show which key was picked, and a placeholder that received no value
  // stays visible in braces.
  static const l10n::Localizations localizations(l10n::Locale("en"), l10n::Translations::parse(R"({
    "ports_refuse_service": "service {port} {service}", "ports_refuse_service_body": "service body",
    "ports_refuse_range": "range", "ports_refuse_range_body": "range body",
    "ports_refuse_ssh": "ssh", "ports_refuse_ssh_body": "ssh body",
    "ports_refuse_dns": "dns", "ports_refuse_dns_body": "dns body",
    "ports_refuse_system": "system", "ports_refuse_system_body": "system body",
    "ports_err_title": "error title", "ports_err_busy_title": "busy title",
    "ports_unavailable_title": "unavailable title",
    "ports_err_conflict": "conflict {name}/{other}", "ports_err_fallback": "fallback {name}/{other}",
    "ports_err_reserved": "reserved {name}", "ports_err_reserved_service": "reserved {name} by {service}",
    "ports_err_range": "range {name}", "ports_err_fixed": "fixed {name}",
    "ports_err_invalid_key": "invalid key {name}", "ports_err_operation_running": "running {name}",
    "ports_unavailable": "unavailable {name}", "unexpected_error": "unexpected"})"),
                                                        l10n::Locale("en"), l10n::Translations());
  return localizations;
}

// A refusal that carries a service name gets the service title and body, even though its reason is
// still system; without a name the reason alone picks the texts.
TEST(PortRefusalTexts, NameTheServiceOrTheReason) {
  struct Case {
    PortRefused refused;
    const char* title;
    const char* body;
  };
  // The port is handed over as text and shown as typed: "0444" keeps its leading zero, which a
  // round trip through a number would lose.
  const std::vector<Case> cases = {
      {{PortRefusal::outOfRange, std::nullopt}, "range", "range body"},
      {{PortRefusal::ssh, std::nullopt}, "ssh", "ssh body"},
      {{PortRefusal::dns, std::nullopt}, "dns", "dns body"},
      {{PortRefusal::system, std::nullopt}, "system", "system body"},
      {{PortRefusal::system, "openconnect"}, "service 0444 openconnect", "service body"},
      {{PortRefusal::system, std::string(notOfferedServiceName(ProtocolKind::lightway))}, "service 0444 Lightway",
       "service body"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalTitle(c.refused, "0444", texts()), c.title);
    EXPECT_EQ(refusalBody(c.refused, texts()), c.body);
  }
  // This kind comes back as its key, not as the display name "VLESS 2.0" that the failure texts
  // further down use for it.
  EXPECT_EQ(notOfferedServiceName(ProtocolKind::vlessXhttp), "vlessXhttp");
}

TEST(PortsErrorKey, MapsTheBackendsCodes) {
  // The fields are filled by position: error code, key, other, service, fallback. The "x" inside
  // plays no part in the choice, which goes by the code passed beside the rejection.
  const ProtocolPortsRejection plain{"x"};
  const ProtocolPortsRejection fallback{"x", std::nullopt, std::nullopt, std::nullopt, true};
  const ProtocolPortsRejection named{"x", std::nullopt, std::nullopt, "openconnect"};
  struct Case {
    std::optional<std::string> code;
    // Null stands for a failure without details. The pointers refer to the locals above, which
    // must outlive the table.
    const ProtocolPortsRejection* rejection;
    std::optional<std::string> key;
  };
  // Two codes are refined by the rejection: port_conflict by its fallback flag and port_reserved
  // by a service name. Without a rejection, port_conflict keeps its plain key. Codes are matched
  // with their case, so PORT_RANGE has no key, just like an unknown or absent code.
  const std::vector<Case> cases = {
      {"port_conflict", &plain, "ports_err_conflict"},
      {"port_conflict", &fallback, "ports_err_fallback"},
      {"port_conflict", nullptr, "ports_err_conflict"},
      {"port_reserved", &named, "ports_err_reserved_service"},
      {"port_reserved", &plain, "ports_err_reserved"},
      {"port_range", nullptr, "ports_err_range"},
      {"port_fixed", nullptr, "ports_err_fixed"},
      {"invalid_port_key", nullptr, "ports_err_invalid_key"},
      {"operation_running", nullptr, "ports_err_operation_running"},
      {"protocol_ports_unavailable", nullptr, "ports_unavailable"},
      {"PORT_RANGE", nullptr, std::nullopt},
      {"something_new", &plain, std::nullopt},
      {std::nullopt, &plain, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(protocolPortsErrorKey(c.code, c.rejection), c.key) << c.code.value_or("none");
}

TEST(PortsFailureText, ChoosesTitleAndBodyFromTheCodeAndTheRejection) {
  using Result = DataOrFailure<ProtocolPortsState>;
  // A refusal as the ports calls give it: the code and the rejection as its details.
  auto refusal = [](const std::string& message, const std::string& code, ProtocolPortsRejection r) {
    // The rejection is taken by value, so the code is stamped on a copy, and the failure and its
    // details agree on it.
    r.errorCode = code;
    return Result::expected(message, code, r);
  };
  struct Case {
    const char* what;
    Result failure;
    ProtocolPortsFailureText shown;
  };
  // Names come from the part of a key before the colon: "wireguard:0" with "vlessXhttp:1" gives
  // "conflict WireGuard/VLESS 2.0". If a name the text needs cannot be found, as with "pptp:0",
  // the failure's own message is shown instead of a sentence with a hole. A fallback clash needs
  // one name, so its {other} is filled with nothing. Busy, unavailable and invalid key texts get
  // no values, hence the bare {name}. The code port_range without details does have a text, but no
  // kind to name, so "Gone" is shown.
  const std::vector<Case> cases = {
      {"busy", refusal("Busy now", "operation_running", {}), {true, "busy title", "running {name}"}},
      {"unavailable", refusal("Off", "protocol_ports_unavailable", {}), {true, "unavailable title", "unavailable {name}"}},
      {"an invalid key is told plainly", refusal("Bad key", "invalid_port_key", {.key = "wireguard:9"}),
       {false, "error title", "invalid key {name}"}},
      {"a conflict names both kinds",
       refusal("Clash", "port_conflict", {.key = "wireguard:0", .other = "vlessXhttp:1"}),
       {false, "error title", "conflict WireGuard/VLESS 2.0"}},
      {"a conflict without the other kind falls back to the message",
       refusal("Clash", "port_conflict", {.key = "wireguard:0", .other = "pptp:0"}), {false, "error title", "Clash"}},
      {"a fallback clash needs no other kind",
       refusal("Fallback", "port_conflict", {.key = "korvel:0", .fallback = true}),
       {false, "error title", "fallback Korvel/"}},
      {"a reserved port held by a protocol is named by its display name",
       refusal("Reserved", "port_reserved", {.key = "draxo:1", .service = "hysteria"}),
       {false, "error title", "reserved Korvel DRAXO by Hysteria 2"}},
      {"a reserved port held by another service is named as sent",
       refusal("Reserved", "port_reserved", {.key = "draxo:1", .service = "openconnect"}),
       {false, "error title", "reserved Korvel DRAXO by openconnect"}},
      {"a range refusal of a known kind", refusal("Range", "port_range", {.key = "ikev2:0"}),
       {false, "error title", "range IKEv2"}},
      {"a refusal of an unknown kind falls back to the message", refusal("Fixed", "port_fixed", {.key = "nothing:0"}),
       {false, "error title", "Fixed"}},
      {"an unknown code", refusal("Server said no", "port_weird", {.key = "wireguard:0"}),
       {false, "error title", "Server said no"}},
      {"no rejection at all", Result::expected("No network"), {false, "error title", "No network"}},
      {"a code without details", Result::expected("Gone", "port_range"), {false, "error title", "Gone"}},
  };
  for (const Case& c : cases) EXPECT_EQ(protocolPortsFailureText(c.failure, texts()), c.shown) << c.what;

  // A successful result has no message to fall back on, so the general text stands in and the body
  // is not left empty.
  EXPECT_EQ(protocolPortsFailureText(Result::data(ProtocolPortsState{}), texts()).body, "unexpected")
      << "no message at all";
}

// A kind's key is turned into its display name and other text passes through as sent. An absent
// service gives an empty text, so a caller can put the result into a sentence without testing it
// first.
TEST(PortsServiceLabel, DisplayNameOfAKindElseTheTextElseEmpty) {
  EXPECT_EQ(_serviceLabel(std::string("vless")), "VLESS");
  EXPECT_EQ(_serviceLabel(std::string("socks5")), "socks5");
  EXPECT_EQ(_serviceLabel(std::nullopt), "");
}

}  // namespace
}  // namespace korvel::app
