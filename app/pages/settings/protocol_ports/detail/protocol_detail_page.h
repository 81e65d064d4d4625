#pragma once

// ProtocolDetailPage: one protocol of a service with its ports. Each movable slot is edited
// through the port edit sheet; for the Draxo kind the page also holds the fallback pool
// (stored at once on this device by DraxoPortPlans, then the service's cache is dropped and
// its running tunnel reconnected, neither awaited) and the extra port; for the korvel kind
// the masking card shows the obfuscation parameters' standard or custom choice and links to
// their page. Slot edits stay in the page's working plan; going back closes the page with
// that plan as its result, so the opener always gets one.
//
//   std::optional<PortPlan> edited = co_await MyNavigator::pushToRight<PortPlan>(
//       context, ProtocolDetailPage::kRouteName,
//       ProtocolDetailPage::create({.kind = kind, .plan = plan, .serviceId = id,
//                                   .draxoExtraSupported = extra}));
//
// Keys: "edit-slot-<i>", "remove-slot-1", "draxo-port-mode", "draxo-mode-multi",
// "draxo-mode-only22", "draxo-pool-port-<port>", "draxo-pool-all", "draxo-extra-soon",
// "mask-state", "mask-advanced"; the page's back button is "protocol-detail-back".

#include <memory>
#include <string>

#include "app/pages/settings/korvel_awg_params/korvel_awg_params_section.h"
#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/model/protocol_kind.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ProtocolDetailPageProps {
  toolkit::ui::KeyRef key;
  ProtocolKind kind = ProtocolKind::draxo;
  // The edited plan when the page opens.
  PortPlan plan;
  std::string serviceId;
  // Whether the backend takes a Draxo extra port for this service.
  bool draxoExtraSupported = false;
  // Read and save of the obfuscation parameters; unset: the backend's calls
  // (getKorvelAWGParams, updateKorvelAWGParams).
  KorvelAWGParamsLoad fetchAwg;
  KorvelAWGParamsSave saveAwg;
};

class ProtocolDetailPage final
    : public toolkit::ui::PropsWidget<ProtocolDetailPage, toolkit::ui::StatefulWidget, ProtocolDetailPageProps> {
 public:
  static constexpr const char* kRouteName = "Protocol detail";
  static constexpr const char* kBackKey = "protocol-detail-back";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
