#pragma once

// The rule form of the relay routing rules page: the user types one target (a domain, an IP
// address or a network) and picks where it goes: direct, or one of the offered exit services.
// The typed text is validated on save; an invalid one shows its error under the field and the
// form stays open. The form only collects the choice; the page stores it.
//
//   std::optional<RuleFormResult> r = co_await showRuleFormDialog(context, {
//       .existing = rule, .destinations = exits, .labelOf = [&](const ActiveService& s) { return label(s); }});
//   if (r) save(r->target, r->targetType, r->destinationServiceId);

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// What a saved form gives: the target in its stored form, its type (domain or ip) and the
// chosen exit service (none for direct).
struct RuleFormResult {
  std::string target;
  RelayRuleTargetType targetType = RelayRuleTargetType::domain;
  std::optional<std::string> destinationServiceId;

  friend bool operator==(const RuleFormResult&, const RuleFormResult&) = default;
};

struct RuleFormDialogProps {
  toolkit::ui::KeyRef key;
  // The rule being edited; none when adding. The field starts with its target and the
  // destination with its exit service id (which stays chosen even when that service is not
  // offered any more).
  std::optional<RelayRoutingRule> existing;
  // The services offered as exits, in order.
  ActiveServiceList destinations;
  // The label shown for a service.
  std::function<std::string(const ActiveService&)> labelOf;
};

class RuleFormDialog final
    : public toolkit::ui::PropsWidget<RuleFormDialog, toolkit::ui::StatefulWidget, RuleFormDialogProps> {
 public:
  static constexpr const char* kTargetFieldKey = "split-tunnel-rule-target-field";
  static constexpr const char* kSaveKey = "split-tunnel-rule-save";
  static constexpr const char* kCancelKey = "split-tunnel-rule-cancel";
  static constexpr const char* kErrorKey = "split-tunnel-rule-error";
  // Followed by "direct" or a service id.
  static constexpr const char* kDestinationPrefix = "split-tunnel-destination-";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Shows the form modally; none when cancelled or dismissed.
toolkit::async::Future<std::optional<RuleFormResult>> showRuleFormDialog(toolkit::ui::BuildContext& context,
                                                                         RuleFormDialogProps props);

}  // namespace korvel::app
