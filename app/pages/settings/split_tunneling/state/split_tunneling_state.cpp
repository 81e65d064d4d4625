/*
 * Derives what the rules page shows and allows from its services and rules, and gives the page's
 * operations their session checks, texts and notices. Nothing derived is stored: each call walks
 * the fields again, so a change applied through rebuild() is seen by the next read. The per-device
 * copy goes out through encodeLocalRules() and comes back through decodeLocalRules(), which keeps
 * an unreadable text apart from an empty list.
 */
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"

#include <chrono>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/services/api/my_api_account_client.h"
#include "app/widgets/notice_impression.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The local copy is written by this page; far larger than any list of rules it writes.
constexpr std::size_t kLocalRulesMaxBytes = 1024 * 1024;

}  // namespace

// ---- derived values

ActiveServiceList SplitTunnelingPageState::ownedServices() const {
  ActiveServiceList owned;
  for (const ActiveServicePtr& service : services) {
    // Null entries are dropped here, which is why the callers below dereference owned services
    // without a check.
    if (service && !service->isGuest()) owned.push_back(service);
  }
  return owned;
}

// An empty service list gives false, so having no services loaded is not taken for having only
// shared ones.
bool SplitTunnelingPageState::onlySharedServices() const { return !services.empty() && ownedServices().empty(); }

std::vector<RelayRoutingRule> SplitTunnelingPageState::siteRules() const {
  std::vector<RelayRoutingRule> shown;
  for (const RelayRoutingRule& rule : rules) {
    // Positions shift once a relay rule is left out: of direct, relay, service, the second shown
    // rule is rules[2]. Find a rule by its id, not by its place in this list.
    if (rule.destinationType != RelayRuleDestinationType::relay) shown.push_back(rule);
  }
  return shown;
}

ActiveServiceList SplitTunnelingPageState::availableDestinations(const std::string& serviceId) const {
  ActiveServiceList exits;
  for (const ActiveServicePtr& service : ownedServices()) {
    // An id that matches no owned service excludes nothing, so all owned services come back.
    if (service->id() != serviceId) exits.push_back(service);
  }
  return exits;
}

std::optional<std::string> SplitTunnelingPageState::ownServiceId() const {
  const ActiveServiceList owned = ownedServices();
  // front() on an empty vector is undefined behaviour, so this check must come first.
  if (owned.empty()) return std::nullopt;
  return owned.front()->id();
}

ActiveServicePtr SplitTunnelingPageState::serviceWithId(const std::string& id) const {
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == id) return service;
  }
  return nullptr;
}

std::string SplitTunnelingPageState::serviceLabel(const ActiveService& service) const {
  // Looking up the localizations needs a mounted context. Once unmounted, the label is made in
  // English, and an unnamed location yields the bare key, because text() then returns its key.
  const std::string language = mounted() ? ui::Localizations::of(context()).languageCode() : std::string("en");
  std::string label = serviceLocationLabel(service, language).title;
  if (label.empty()) label = text("split_tunnel_unnamed_location");
  return label;
}

// ---- basics

std::shared_ptr<SplitTunnelingPageState> SplitTunnelingPageState::self() {
  return std::static_pointer_cast<SplitTunnelingPageState>(shared_from_this());
}

AccountRequestScope SplitTunnelingPageState::captureScope() {
  return captureAccountRequestScope(MyApiAccountClient::instance());
}

bool SplitTunnelingPageState::isCurrent(const AccountRequestScope& scope) const {
  return mounted() && scope.isCurrentNativeSession();
}

void SplitTunnelingPageState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    // An empty `change` is the default and means a plain redraw; calling an empty std::function
    // would throw.
    setState([&] {
      if (change) change();
    });
  } else if (change) {
    change();
  }
}

std::string SplitTunnelingPageState::text(const std::string& key, const toolkit::l10n::Args& args) const {
  if (!mounted()) return key;
  return ui::Localizations::of(context()).tr(key, args);
}

void SplitTunnelingPageState::showSnackBar(std::string message, std::string severity, std::string reason) {
  if (!mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (messenger == nullptr) return;
  // Built before the call below moves `reason` and `message` away; reading them afterwards would
  // give unspecified contents.
  const std::string identity = reason + ":" + message;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = std::move(reason),
                                                            .severity = std::move(severity),
                                                            .presentation = "snackbar",
                                                            .screen = SplitTunnelingPage::kScreenName,
                                                            .identity = identity,
                                                            .child = ui::Text::create({.data = std::move(message)})})})
      .ignore();
}

// ---- the local copy

std::string SplitTunnelingPageState::encodeLocalRules(const std::vector<RelayRoutingRule>& list) {
  json::Json array = json::Json::array();
  for (const RelayRoutingRule& rule : list) {
    json::Json object = rule.toJson();
    object["service_id"] = rule.serviceId;
    array.push_back(std::move(object));
  }
  return json::writeCompact(array, json::Utf8Policy::ReplaceInvalid).value();
}

std::optional<std::vector<RelayRoutingRule>> SplitTunnelingPageState::decodeLocalRules(const std::string& raw) {
  const std::optional<json::Json> parsed = json::readBounded(raw, kLocalRulesMaxBytes);
  // "[]" and "[7]" both decode to an empty list, while "{}" or a malformed text gives no value, so
  // a caller can fall back to another source only for the latter.
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<RelayRoutingRule> decoded;
  for (const json::Json& element : *parsed) {
    if (element.is_object()) decoded.push_back(RelayRoutingRule::fromJson(element));
  }
  return decoded;
}

std::string SplitTunnelingPageState::localRuleId(long long micros) { return "local_" + std::to_string(micros); }

long long SplitTunnelingPageState::nowMicros() {
  // Needs a current executor on the calling thread, since the time comes from its clock and not
  // from the system clock directly.
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  return std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
}

}  // namespace korvel::app
