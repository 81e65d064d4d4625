/*
 * Checks and normalises values from an action's JSON before other code uses them. A wrong type or
 * an unlisted value gives nullopt, which leaves the caller to decide what a refusal means;
 * ZelAction::fromJson, for one, turns it into an unsupported action. The connection report is
 * plain text and is filtered line by line.
 */
#include "app/features/assistant/models/zel_parameters.h"

#include <array>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 14> kPaymentMethods = {
    "stripe_card",          "stripe_applepay",     "stripe_googlepay",    "stripe_samsungpay",
    "stripe_crypto",        "paypal",              "cryptomus",           "payssion_bankcard_ru",
    "payssion_sbp_ru",      "payssion_yoomoney_ru", "payssion_sberpay_ru", "payssion_tbank_ru",
    "payssion_mirpay_ru",   "payssion_unionpay_cn"};

}  // namespace

std::optional<VPNProtocolType> zelProtocolParameter(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim(value.get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  // A text known to both lookups takes the backend's meaning.
  if (std::optional<VPNProtocolType> byBackend = VPNProtocolFactory::typeFromBackendName(trimmed)) return byBackend;
  return vpnProtocolTypeFromName(trimmed);
}

std::optional<std::string> zelPaymentMethod(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& method = value.get_ref<const std::string&>();
  for (std::string_view known : kPaymentMethods) {
    if (known == method) return method;
  }
  return std::nullopt;
}

std::optional<text::Url> zelPaymentUri(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::optional<text::Url> uri = text::Url::parse(value.get_ref<const std::string&>());
  if (!uri || uri->schemeLower() != "https" || !uri->hasAuthority() || uri->host().empty() || uri->userInfo()) {
    return std::nullopt;
  }
  return uri;
}

std::string zelConnectionReport(std::string_view report) {
  std::string out;
  bool first = true;
  std::size_t start = 0;
  // The `<=` gives the empty line after a final newline its turn, so "a\n" comes back unchanged.
  while (start <= report.size()) {
    const std::size_t end = report.find('\n', start);
    const std::string_view line = report.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.starts_with("exit:") && !line.starts_with("api:")) {
      // The newline goes before each kept line but the first, so dropped lines leave no gap:
      // "exit: x\nb" gives "b". A flag is used because `out` is still empty after a kept empty
      // line.
      if (!first) out += '\n';
      out += line;
      first = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<std::string> zelTextParameter(const json::Json& parameters, std::string_view name) {
  if (!parameters.is_object()) return std::nullopt;
  auto it = parameters.find(std::string(name));
  if (it == parameters.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // Makes 42 and "42" the same id for callers; 4.5, true and null give none.
  if (it->is_number_integer()) return it->dump();
  return std::nullopt;
}

}  // namespace korvel::app
