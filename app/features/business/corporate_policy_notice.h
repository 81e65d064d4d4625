#pragma once

// CorporatePolicyNotice: the card on a company service's settings (key
// "corporate-policy-notice") that says the company manages this VPN. It fetches the
// service's company policy itself ("/me/services/<id>/policy") and shows, under its header
// and introduction: a thin progress bar while a request runs; after a failure the failure
// text and "Retry" (kept until the next answer arrives); for a policy whose activity audit is
// on the connection-log line and its description; the policy's name and its rule count; and
// a collapsed "View routes" section listing each rule with where its traffic goes.
//
//   CorporatePolicyNotice::create({.service = service})
//
// Its wording is built in (Russian for a Russian app, English otherwise). The card does not
// follow account changes: the settings page that holds it belongs to one service.

#include <string>

#include "app/models/active_service.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CorporatePolicyNoticeProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
};

class CorporatePolicyNotice final
    : public toolkit::ui::PropsWidget<CorporatePolicyNotice, toolkit::ui::StatefulWidget, CorporatePolicyNoticeProps> {
 public:
  static constexpr const char* kKey = "corporate-policy-notice";
  static constexpr const char* kRetryKey = "corporate-policy-retry";
  static constexpr const char* kProgressKey = "corporate-policy-progress";
  static constexpr const char* kRoutesKey = "corporate-policy-routes";
  static constexpr const char* kRuleKeyPrefix = "corporate-policy-rule-";
  static constexpr int kDefaultRetentionDays = 7;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The policy's rules ("config" "rules" when both are of their type; empty otherwise).
  static const json::Json& rulesOf(const json::Json& policy);
  // A rule's name: its preset's domains and networks for a company's own list, else the
  // preset's name in the language, its "name" or the preset id; a country preset the
  // policy does not list reads "Country · <code>".
  static std::string ruleName(const json::Json& policy, const json::Json& rule, const std::string& language);
  // Where a rule's traffic goes: "Block", "Direct", or the granted company VPN of that
  // service id ("VPN #<id>" when none is granted).
  static std::string destinationLabel(const json::Json& rule, bool russian);
  // "activity_audit" "retention_days" when it is an integer; 7 otherwise.
  static int retentionDays(const json::Json& policy);
  // "Правил: N · KORVEL DRAXO" or "N rules · KORVEL DRAXO".
  static std::string ruleCountLine(std::size_t rules, bool russian);
};

}  // namespace korvel::app
