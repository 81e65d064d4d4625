#include "app/pages/settings/protocol_ports/page/protocol_ports_page_state.h"

#include <algorithm>
#include <any>
#include <utility>

#include "app/pages/settings/protocol_ports/detail/protocol_detail_page.h"
#include "app/pages/settings/protocol_ports/page/review_sheet.h"
#include "app/services/api/my_api.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

std::set<std::string>& ProtocolPortsPageState::_confirming() {
  static auto* confirming = new std::set<std::string>();
  return *confirming;
}

ProtocolPortsPageState::Self ProtocolPortsPageState::mountedSelf(const Weak& weak) {
  auto state = std::static_pointer_cast<ProtocolPortsPageState>(weak.lock());
  return state && state->mounted() ? state : nullptr;
}

void ProtocolPortsPageState::initState() {
  _executor = async::Executor::current();
  AppActionEvents::send("vpn_protocol_ports_opened", {{"service_id", props().serviceId}});
  DraxoPortPlans::loadDraxoPortDistribution(props().serviceId).ignore();
  _load(self()).ignore();
}

void ProtocolPortsPageState::dispose() {
  _scroll.reset();
  ui::State<ProtocolPortsPage>::dispose();
}

std::vector<PortChange> ProtocolPortsPageState::changes() const {
  if (!_edited || !_saved) return {};
  return _edited->diff(*_saved);
}

int ProtocolPortsPageState::customCount() const {
  if (!_edited) return 0;
  return static_cast<int>(std::count_if(_edited->protocols.begin(), _edited->protocols.end(),
                                        [](const ProtocolPorts& e) { return e.offered && e.isCustom(); }));
}

double ProtocolPortsPageState::applyProgress() const {
  const int limit = std::max(props().maxPolls, 1);
  return std::clamp(static_cast<double>(_polls) / limit, 0.06, 0.95);
}

void ProtocolPortsPageState::_take(const ProtocolPortsState& reply) {
  _saved = reply.plan;
  _edited = reply.plan;
  _draxoExtraSupported = reply.draxoExtraSupported;
  // The second Draxo slot, when the plan has one, is the port the service's Draxo requests
  // name; without one (also without a Draxo entry) the override goes.
  const std::optional<ProtocolPorts> draxo = reply.plan.of(ProtocolKind::draxo);
  if (draxo && draxo->currentSlots.size() >= 2 && draxo->currentSlots[1].port > 0) {
    MyAPI::setDraxoPortOverride(props().serviceId, std::to_string(draxo->currentSlots[1].port));
  } else {
    MyAPI::setDraxoPortOverride(props().serviceId, std::nullopt);
  }
}

async::Task<> ProtocolPortsPageState::_load(Self self) {
  if (!(self->_loading && !self->_error)) {
    self->setState([&] {
      self->_loading = true;
      self->_error.reset();
    });
  }
  const Weak weak = self->weak_from_this();
  const ProtocolPortsPageProps props = self->props();
  async::Task<DataOrFailure<ProtocolPortsState>> reading = props.fetchPorts(props.serviceId);
  const DataOrFailure<ProtocolPortsState> read = co_await reading;
  self = mountedSelf(weak);
  if (!self) co_return;
  if (!read.isSuccess() || !read.data()) {
    const std::string text = read.message().value_or(ui::Localizations::of(self->context()).tr("unexpected_error"));
    self->setState([&] {
      self->_loading = false;
      self->_error = text;
      self->_unavailable = read.code() == "protocol_ports_unavailable";
    });
    co_return;
  }
  const ProtocolPortsState& reply = *read.data();
  self->setState([&] {
    self->_loading = false;
    self->_unavailable = false;
    self->_take(reply);
    self->_status = reply.applying                     ? ApplyStatus::applying
                    : (reply.active && !*reply.active) ? ApplyStatus::slow
                                                       : ApplyStatus::idle;
  });
  if (reply.applying) _confirm(weak, props, self->_executor).ignore();
}

async::Task<> ProtocolPortsPageState::_confirm(Weak weak, ProtocolPortsPageProps props, async::Executor* executor) {
  const bool owner = _confirming().insert(props.serviceId).second;
  // The owner lets go of the service however the following ends, also by an error.
  struct Release {
    bool owner;
    std::string serviceId;
    ~Release() {
      if (owner) _confirming().erase(serviceId);
    }
  } release{owner, props.serviceId};
  for (int poll = 1; poll <= props.maxPolls; ++poll) {
    co_await async::delay(props.pollInterval, *executor);
    async::Task<DataOrFailure<ProtocolPortsState>> reading = props.fetchPorts(props.serviceId);
    const DataOrFailure<ProtocolPortsState> read = co_await reading;
    if (Self self = mountedSelf(weak)) self->setState([&] { self->_polls = poll; });
    if (!read.isSuccess() || !read.data() || read.data()->applying) continue;
    if (read.data()->active.value_or(true)) {
      async::Task<> finishing = _finish(weak, props, *read.data(), owner);
      co_await finishing;
      co_return;
    }
    break;
  }
  if (Self self = mountedSelf(weak)) self->setState([&] { self->_status = ApplyStatus::slow; });
}

async::Task<> ProtocolPortsPageState::_finish(Weak weak, ProtocolPortsPageProps props, ProtocolPortsState reply,
                                              bool owner) {
  if (Self self = mountedSelf(weak)) {
    self->setState([&] {
      self->_take(reply);
      self->_status = ApplyStatus::done;
      self->_applyingKinds.clear();
    });
  }
  if (!owner) co_return;
  try {
    async::Future<void> dropping = props.dropServiceCache(props.serviceId);
    co_await dropping;
  } catch (const std::exception&) {
    // The tunnel's configuration is read again at its next connect either way.
  }
  bool reconnected = false;
  try {
    async::Future<bool> reconnecting = props.reconnect(props.serviceId);
    reconnected = co_await reconnecting;
  } catch (const std::exception&) {
    reconnected = false;
  }
  if (!reconnected) co_return;
  if (Self self = mountedSelf(weak)) self->setState([&] { self->_liveReconnected = true; });
}

void ProtocolPortsPageState::resetAll() {
  if (!_edited) return;
  setState([&] {
    _edited = _edited->resetAll();
    if (_status == ApplyStatus::done) _status = ApplyStatus::idle;
  });
}

async::Task<> ProtocolPortsPageState::openProtocol(Self self, ProtocolKind kind) {
  if (!self->_edited) co_return;
  const Weak weak = self->weak_from_this();
  const ProtocolPortsPageProps& props = self->props();
  async::Future<std::optional<PortPlan>> closed =
      MyNavigator::pushToRight<PortPlan>(self->context(), ProtocolDetailPage::kRouteName,
                                         ProtocolDetailPage::create({.kind = kind,
                                                                     .plan = *self->_edited,
                                                                     .serviceId = props.serviceId,
                                                                     .draxoExtraSupported = self->_draxoExtraSupported,
                                                                     .fetchAwg = props.fetchAwg,
                                                                     .saveAwg = props.saveAwg}));
  self.reset();
  const std::optional<PortPlan> plan = co_await closed;
  self = mountedSelf(weak);
  if (!plan || !self) co_return;
  self->setState([&] {
    self->_edited = *plan;
    if (self->_status == ApplyStatus::done && self->_saved && !plan->diff(*self->_saved).empty()) {
      self->_status = ApplyStatus::idle;
    }
  });
}

namespace {

// The save of a review, recorded as the user's action; answers the save's result.
async::Task<DataOrFailure<ProtocolPortsState>> saveReviewed(ProtocolPortsSave save, std::string serviceId,
                                                            ProtocolPortsMap body, std::size_t changeCount) {
  async::Task<DataOrFailure<ProtocolPortsState>> saving = save(serviceId, body);
  DataOrFailure<ProtocolPortsState> result = co_await saving;
  const bool ok = result.isSuccess() && result.data().has_value();
  json::Json properties{{"service_id", serviceId}, {"ok", ok}};
  if (ok) {
    properties["changes"] = changeCount;
  } else {
    properties["error"] = result.code().value_or("status");
  }
  AppActionEvents::send("vpn_protocol_ports_applied", properties);
  co_return result;
}

}  // namespace

async::Task<> ProtocolPortsPageState::review(Self self) {
  if (!self->_edited || !self->_saved || self->_status == ApplyStatus::applying) co_return;
  const std::vector<PortChange> changes = self->changes();
  const ProtocolPortsMap body = protocolPortsBody(*self->_edited, *self->_saved);
  const Weak weak = self->weak_from_this();
  const ProtocolPortsPageProps props = self->props();
  std::function<async::Task<DataOrFailure<ProtocolPortsState>>()> onApply =
      [save = props.savePorts, id = props.serviceId, body, count = changes.size()] {
        return saveReviewed(save, id, body, count);
      };
  async::Future<std::any> closed =
      ui::showModalBottomSheet(self->context(), {.builder = [changes, onApply](ui::BuildContext&) -> ui::WidgetPtr {
                                                   return ReviewSheet::create({.changes = changes, .onApply = onApply});
                                                 },
                                                 .isScrollControlled = true,
                                                 .backgroundColor = ui::Color{0xFF101A2E},
                                                 .settings = {.name = "Protocol ports review"}});
  self.reset();
  const std::any result = co_await closed;
  self = mountedSelf(weak);
  const ProtocolPortsState* state = std::any_cast<ProtocolPortsState>(&result);
  if (!self || !state) co_return;
  const ProtocolPortsState reply = *state;
  self->setState([&] {
    self->_take(reply);
    self->_applyingKinds.clear();
    for (const PortChange& change : changes) self->_applyingKinds.insert(change.kind);
    self->_status = ApplyStatus::applying;
    self->_polls = 0;
    self->_liveReconnected = false;
  });
  if (self->_scroll && self->_scroll->hasClients())
    self->_scroll->animateTo(0, std::chrono::milliseconds(300), ui::Curves::easeOut).ignore();
  if (reply.applying) {
    _confirm(weak, props, self->_executor).ignore();
  } else {
    _finish(weak, props, reply, true).ignore();
  }
}

}  // namespace korvel::app
