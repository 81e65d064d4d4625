#pragma once

// ChangeLocationRow: the server settings' entry to move the service to another location
// (key "server-settings-change-location"). It opens the change-location page for the
// service under the scope the service was fetched with; when the page reports a completed
// move, the settings screen closes with "location_changed" so its opener reloads the
// services.
//
//   ChangeLocationRow::create({.service = service, .fetchedScope = scope})

#include <memory>
#include <optional>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ChangeLocationRowProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<AccountRequestScope> fetchedScope;
};

class ChangeLocationRow final
    : public toolkit::ui::PropsWidget<ChangeLocationRow, toolkit::ui::StatefulWidget, ChangeLocationRowProps> {
 public:
  static constexpr const char* kKey = "server-settings-change-location";
  // What the settings screen closes with after a move.
  static constexpr const char* kLocationChanged = "location_changed";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
