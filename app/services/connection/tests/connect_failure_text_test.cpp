// What the customer is told about a failed connect: the texts that reach a connect's result
// from the runner, the tunnel core, the backend, the free tier and the controller, each in
// the customer's terms.

#include "app/services/connection/connect_failure_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/services/connection/my_vpn.h"
#include "app/localization/app_language.h"
#include "app/localization/tests/translation_file_check.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using R = ConnectResultReason;

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

struct TextCase {
  const char* name;
  ConnectResult result;
  const char* key;
};

// Every way a connect's result can read, with the key it is told by.
const std::vector<TextCase>& failureCases() {
  static const std::vector<TextCase> cases = {
      // The runner's refusals and its engines' answers.
      {"another_operation_drains", {R::platformRejected, "OPERATION_BUSY: Previous Windows operation has not physically drained"},
       "connect_previous_stop_unconfirmed"},
      {"adapter_still_owned", {R::platformRejected, "OPERATION_BUSY: Previous protocol still owns the adapter"},
       "connect_previous_stop_unconfirmed"},
      {"another_engines_tunnel",
       {R::unknown,
        "ChannelError: CONNECT_FAILED: Another tunnel (korvel-draxo) is running; disconnect it before starting WireGuard"},
       ConnectFailureText::kOtherTunnelRunningKey},
      {"no_xray_engine", {R::unknown, "ChannelError: ENGINE_UNAVAILABLE: The Xray engine is not available in this build"},
       ConnectFailureText::kEngineUnavailableKey},
      {"a code only inside a word", {R::unknown, "XENGINE_UNAVAILABLE: no"}, "connection_error_check_internet"},
      {"no_wireguard_tool",
       {R::unknown, "ChannelError: MISSING_BINARY: wireguard.exe is missing from the application's vpn folder."},
       ConnectFailureText::kEngineUnavailableKey},
      {"no_tunnel_core", {R::platformRejected, "MISSING_BINARY: draxo_core.dll not found"},
       ConnectFailureText::kEngineUnavailableKey},
      {"kind_not_in_the_proxy_engine", {R::unknown, "UNSUPPORTED_PROTOCOL: Protocol is not supported by the Xray bridge"},
       ConnectFailureText::kEngineUnavailableKey},
      {"proxy_configuration_not_supported",
       {R::unknown, "ChannelError: INVALID_CONFIG: xray.exe: the configuration is not supported in this version"},
       ConnectFailureText::kConfigurationNotSupportedKey},
      {"hysteria_not_on_this_system",
       {R::unknown,
        "ChannelError: MISSING_BINARY: Hysteria is not available on this system: quillon_core.dll not found in /opt/vpn"},
       ConnectFailureText::kNotOnThisSystemKey},
      {"obfuscated_wireguard_not_on_this_system",
       {R::unknown, "ChannelError: MISSING_BINARY: Obfuscated WireGuard is not available on this system: verified "
                    "amneziawg.exe is missing from the application's vpn folder"},
       ConnectFailureText::kNotOnThisSystemKey},
      {"wireguard_program_ended",
       {R::unknown, "ChannelError: CONNECT_FAILED: wireguard.exe /installtunnelservice exited with code 1"},
       ConnectFailureText::kProgramFailedKey},
      {"openvpn_program_ended", {R::unknown, "ChannelError: CONNECT_FAILED: OpenVPN process exited prematurely. Check openvpn.log."},
       ConnectFailureText::kProgramFailedKey},
      {"openvpn_server_silent", {R::unknown, "ChannelError: CONNECT_FAILED: OpenVPN did not negotiate the tunnel within 60 s. Check openvpn.log."},
       "connection_error_check_internet"},
      {"routes", {R::platformRejected, "ROUTES_NOT_APPLIED: No original route to the carrier"}, "draxo_routes_not_applied"},
      // The Draxo client's failure classes.
      {"start_timed_out", {R::platformRejected, "DRAXO_START_TIMEOUT: native bridge returned false after 30000 ms"},
       "draxo_start_timeout"},
      {"clock", {R::invalidConfig, "DRAXO_CLOCK_SKEW: DRAXO profile or identity rejected (clock_skew=45m)"}, "draxo_clock_skew"},
      {"node_not_ready", {R::platformRejected, "DRAXO_NODE_NOT_READY: DRAXO enrollment failed: server refused it (HTTP 409)"},
       "draxo_node_not_ready"},
      {"key_unavailable", {R::platformRejected, "DRAXO_DEVICE_KEY_UNAVAILABLE: DRAXO local device key unavailable: StateError"},
       "autofix_body_device_key"},
      {"company_policy", {R::invalidConfig, "Company access or routing policy is unavailable: Sign in required"},
       "business_error_generic"},
      // The controller's own details and pending stops.
      {"stop_unconfirmed", {R::unknown, MyVPN::kShutdownNotConfirmed}, "connect_previous_stop_unconfirmed"},
      {"move_stop_failed", {R::unknown, MyVPN::kPreviousTunnelDidNotStop}, "connect_previous_stop_unconfirmed"},
      {"no_configuration", {R::invalidConfig, MyVPN::kConfigurationUnavailable}, MyVPN::kProtocolConfigurationUnavailableKey},
      {"download_gave_none", {R::unknown, MyVPN::kDownloadUnavailable}, MyVPN::kProtocolConfigurationUnavailableKey},
      // The free tier's reasons: a listed one has its own text, any other the generic one.
      {"free_listed", {R::invalidConfig, "free_error:free_no_seats"}, "free_error_free_no_seats"},
      {"free_unlisted", {R::invalidConfig, "free_error:free_martian"}, "free_error_free_unavailable"},
      {"free_not_renewed", {R::invalidConfig, MyVPN::kFreeNotRenewed}, "free_error_free_unavailable"},
      // Anything else, by the result's reason.
      {"tool_never_connected", {R::timeout, "dropped back to disconnected"}, "connection_timeout_please_try_again"},
      {"engine_refused", {R::platformRejected, "draxo: carrier dial failed"}, "draxo_start_declined"},
      {"profile_rejected", {R::invalidConfig, "DRAXO profile or identity rejected"}, "protocol_configuration_unavailable"},
      {"anything_else", {R::unknown, "WORKER_FAILED: Unknown native VPN worker error"}, "connection_error_check_internet"},
      {"no_detail", {R::unknown, std::nullopt}, "connection_error_check_internet"},
  };
  return cases;
}

TEST(ConnectFailureTextTest, EveryFailureIsToldInTheCustomersTerms) {
  for (const TextCase& c : failureCases()) {
    EXPECT_EQ(ConnectFailureText::keyFor(c.result, nullptr), c.key) << c.name;
  }
}

// Shared and free services only run Draxo: their texts do not offer another protocol.
TEST(ConnectFailureTextTest, TheServicesTierAdaptsDraxoTexts) {
  const ActiveServicePtr personal = service(R"({"id":"p1"})");
  const ActiveServicePtr shared = service(R"({"id":"s1","service_tier":"shared"})");
  const ConnectResult timedOut{R::platformRejected, "DRAXO_START_TIMEOUT: native bridge returned false after 30000 ms"};
  const ConnectResult refused{R::platformRejected, "draxo: carrier dial failed"};
  EXPECT_EQ(ConnectFailureText::keyFor(timedOut, personal.get()), "draxo_start_timeout");
  EXPECT_EQ(ConnectFailureText::keyFor(timedOut, shared.get()), "draxo_start_timeout_shared");
  EXPECT_EQ(ConnectFailureText::keyFor(refused, personal.get()), "draxo_start_declined");
  EXPECT_EQ(ConnectFailureText::keyFor(refused, shared.get()), "draxo_start_declined_draxo_only");
}

// Every text a failed connect can show (the result's texts for each tier of service, and the
// connect gates' reasons) reads in the customer's words in every language of the app: there,
// not left in English, and naming no outside program, exit code or platform.
TEST(ConnectFailureTextTest, EveryFailureTextIsTranslatedAndNamesNoProgramOrCode) {
  const std::vector<ActiveServicePtr> tiers = {nullptr, service(R"({"id":"p1"})"),
                                               service(R"({"id":"s1","service_tier":"shared"})"),
                                               service(R"({"id":"f1","is_free":true})")};
  std::set<std::string> keys = {"split_needs_draxo_unavailable", "draxo_engine_unavailable",
                                "no_supported_protocol_for_device", MyVPN::kProtocolConfigurationUnavailableKey};
  for (const TextCase& c : failureCases()) {
    for (const ActiveServicePtr& tier : tiers) keys.insert(ConnectFailureText::keyFor(c.result, tier.get()));
  }
  const std::regex technical(R"(\.exe|\.dll|\.log\b|wg-quick|wireguard-go|exit(ed)? code|code \d|\bWindows\b|Win32|\bCONNECT_FAILED\b|\bMISSING_BINARY\b)",
                             std::regex::icase);
  const std::filesystem::path folder = std::filesystem::path(KORVEL_APP_ASSETS_DIR) / "translations";
  translation_check::Problems problems;
  const auto texts = [&](const std::string& code) {
    const auto document = translation_check::readDocument(folder / (code + ".json"), problems);
    return document ? translation_check::textsOf(*document, code + ".json", problems) : translation_check::Texts{};
  };
  const translation_check::Texts english = texts("en");
  ASSERT_EQ(AppLanguage::all().size(), 12u);
  for (const AppLanguage& language : AppLanguage::all()) {
    const translation_check::Texts shown = texts(language.code);
    for (const std::string& key : keys) {
      const auto text = shown.find(key);
      if (text == shown.end() || text->second.empty()) {
        problems.push_back(language.code + ": no text for " + key);
        continue;
      }
      if (std::regex_search(text->second, technical)) problems.push_back(language.code + ": " + key + ": " + text->second);
      const auto original = english.find(key);
      if (language.code != "en" && original != english.end() && original->second == text->second) {
        problems.push_back(language.code + ": " + key + " is left in English");
      }
    }
  }
  std::string listed;
  for (const std::string& problem : problems) listed += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << listed;
}

}  // namespace
}  // namespace korvel::app
