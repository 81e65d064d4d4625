#pragma once

// ProtocolPortsPageState: what the protocol ports page holds: the last read, the plan as
// received and as edited, and where an apply of a saved plan stands. Its accessors are what
// the page's tests read.
//
//   auto& state = tester.state<ProtocolPortsPageState>(find::byType<ProtocolPortsPage>());
//   EXPECT_EQ(state.status(), ApplyStatus::done);
//
// Every change after an await is made only while the page is still mounted; the following of
// an apply, its cache drop and its reconnect run on when it is gone.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"
#include "app/services/port_plans/model/apply_status.h"
#include "app/services/port_plans/model/port_change.h"
#include "app/services/port_plans/model/port_plan.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

class ProtocolPortsPageState final : public toolkit::ui::State<ProtocolPortsPage> {
 public:
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  bool loading() const { return _loading; }
  const std::optional<std::string>& error() const { return _error; }
  bool unavailable() const { return _unavailable; }
  const std::optional<PortPlan>& saved() const { return _saved; }
  const std::optional<PortPlan>& edited() const { return _edited; }
  bool draxoExtraSupported() const { return _draxoExtraSupported; }
  ApplyStatus status() const { return _status; }
  const std::set<ProtocolKind>& applyingKinds() const { return _applyingKinds; }
  int polls() const { return _polls; }
  bool liveReconnected() const { return _liveReconnected; }

  // diff(edited, saved); empty before a plan is known.
  std::vector<PortChange> changes() const;
  // The offered entries of the edited plan that differ from their defaults.
  int customCount() const;
  // The applying banner's fill: polls / maxPolls within 0.06..0.95.
  double applyProgress() const;

  // The services whose apply some page is following, shared by every page.
  static std::set<std::string>& _confirming();

 private:
  using Self = std::shared_ptr<ProtocolPortsPageState>;
  using Weak = std::weak_ptr<toolkit::ui::StateBase>;
  static Self mountedSelf(const Weak& weak);
  Self self() { return std::static_pointer_cast<ProtocolPortsPageState>(shared_from_this()); }
  const ProtocolPortsPageProps& props() const { return widget().props; }

  // Reads the plan; the retry and check-again buttons run it again.
  static toolkit::async::Task<> _load(Self self);
  // Follows an apply until the backend reports it applied, not active, or maxPolls passed.
  static toolkit::async::Task<> _confirm(Weak weak, ProtocolPortsPageProps props, toolkit::async::Executor* executor);
  // Completes an apply: the reply taken while shown; the owner drops the cache and reconnects.
  static toolkit::async::Task<> _finish(Weak weak, ProtocolPortsPageProps props, ProtocolPortsState reply, bool owner);
  // The reply as both plans, its Draxo extra flag, and the service's Draxo port override.
  void _take(const ProtocolPortsState& reply);

  static toolkit::async::Task<> openProtocol(Self self, ProtocolKind kind);
  static toolkit::async::Task<> review(Self self);
  void resetAll();

  toolkit::ui::WidgetPtr listView(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr failedView(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr statusView(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr section(const std::string& sectionKey, const std::string& title,
                                 const std::vector<ProtocolPorts>& entries, const std::vector<PortChange>& changes);

  toolkit::async::Executor* _executor = nullptr;
  bool _loading = true;
  std::optional<std::string> _error;
  bool _unavailable = false;
  std::optional<PortPlan> _saved;
  std::optional<PortPlan> _edited;
  bool _draxoExtraSupported = false;
  ApplyStatus _status = ApplyStatus::idle;
  std::set<ProtocolKind> _applyingKinds;
  int _polls = 0;
  bool _liveReconnected = false;
  std::shared_ptr<toolkit::ui::ScrollController> _scroll = std::make_shared<toolkit::ui::ScrollController>();
};

}  // namespace korvel::app
