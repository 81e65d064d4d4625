#include "app/pages/settings/protocol_ports/detail/protocol_detail_page.h"

#include <any>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/pages/settings/korvel_awg_params/korvel_awg_params_page.h"
#include "app/pages/settings/protocol_ports/detail/sections/detail_header.h"
#include "app/pages/settings/protocol_ports/detail/sections/draxo_cards.h"
#include "app/pages/settings/protocol_ports/detail/sections/fallback_card.h"
#include "app/pages/settings/protocol_ports/detail/sections/masking_card.h"
#include "app/pages/settings/protocol_ports/detail/sections/slot_cards.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_sheet.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/server_settings/korvel_awg_params_calls.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;
using AwgResult = DataOrFailure<KorvelAWGParams>;

namespace {

// A read that throws counts as failed.
Task<AwgResult> guardedRead(Task<AwgResult> call) {
  try {
    co_return co_await call;
  } catch (const std::exception& e) {
    co_return AwgResult::failure(e.what(), std::current_exception());
  }
}

class ProtocolDetailPageState final : public ui::State<ProtocolDetailPage> {
 public:
  void initState() override {
    const ProtocolKind kind = widget().props.kind;
    if (kind == ProtocolKind::korvel) _loadAwg(self()).ignore();
    if (kind == ProtocolKind::draxo) _loadDraxoDistribution(self()).ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ProtocolDetailPageProps& props = widget().props;
    const ProtocolPorts entry = p();

    ui::WidgetList children = {detailHeader(props.kind, texts), ui::SizedBox::create({.height = 20})};
    ui::WidgetList cards;
    if (props.kind == ProtocolKind::draxo) {
      cards = draxoCards({.entry = entry,
                          .only22 = DraxoPortPlans::isDraxoOnlyPort22(props.serviceId),
                          .pool = DraxoPortPlans::getDraxoActiveFallbackPorts(props.serviceId),
                          .customPool = DraxoPortPlans::isDraxoCustomPortDistribution(props.serviceId),
                          .extraSupported = props.draxoExtraSupported,
                          .onEdit = [this](std::size_t index) { editSlot(self(), index).ignore(); },
                          .onRemoveExtra = [this] { removeExtra(); },
                          .onDistribution =
                              [this](std::vector<int> ports, bool only22) {
                                _setDraxoDistribution(self(), std::move(ports), only22).ignore();
                              }},
                         texts);
    } else {
      cards = slotCards(entry, texts, [this](std::size_t index) { editSlot(self(), index).ignore(); });
    }
    if (!entry.fallback.empty()) cards.push_back(fallbackCard(entry.fallback, texts));
    if (props.kind == ProtocolKind::korvel) {
      cards.push_back(maskingCard(awg, texts, [this] { _openAdvanced(self()).ignore(); }));
    }
    if (hasFilesNote(props.kind)) cards.push_back(filesCard(texts));
    for (ui::WidgetPtr& card : cards) {
      children.push_back(std::move(card));
      children.push_back(ui::SizedBox::create({.height = 14}));
    }

    ui::NavigatorState* navigator = ui::Navigator::maybeOf(context);
    return ui::PopScope::create({
        .canPop = false,
        .onPopInvoked = [this](bool didPop) {
          if (!didPop) leave();
        },
        .child = PrimaryBackground::create({.child = ui::Column::create({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.leading = PrimaryIconButton::create(
                                                   {.key = ui::ValueKey<std::string>::make(ProtocolDetailPage::kBackKey),
                                                    .icon = ui::Icons::arrowBack,
                                                    .onPressed =
                                                        [navigator] {
                                                          if (navigator) navigator->maybePop();
                                                        }})}),
                         ui::Expanded::create({.child = ui::ListView::create(
                                                   {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32),
                                                    .children = std::move(children)})})},
        })}),
    });
  }

 private:
  std::shared_ptr<ProtocolDetailPageState> self() {
    return std::static_pointer_cast<ProtocolDetailPageState>(shared_from_this());
  }

  // The working plan: the page's plan until the first edit replaces it.
  const PortPlan& currentPlan() {
    if (!plan) plan = widget().props.plan;
    return *plan;
  }

  // The entry of the page's kind (an empty one of that kind when the plan holds none).
  ProtocolPorts p() {
    if (std::optional<ProtocolPorts> entry = currentPlan().of(widget().props.kind)) return *entry;
    return ProtocolPorts{.kind = widget().props.kind};
  }

  // The page closes only with its plan, whichever way the user goes back.
  void leave() { MyNavigator::pop(context(), std::any(currentPlan())); }

  void removeExtra() {
    const std::string serviceId = widget().props.serviceId;
    DraxoPortPlans::setDraxoPortOverride(serviceId, std::nullopt);
    setState([&] { plan = currentPlan().replace(p().withoutExtraSlot()); });
  }

  static Task<> editSlot(std::shared_ptr<ProtocolDetailPageState> self, std::size_t index) {
    const std::weak_ptr<ProtocolDetailPageState> weak = self;
    const ProtocolKind kind = self->widget().props.kind;
    const std::string serviceId = self->widget().props.serviceId;
    toolkit::async::Future<std::optional<PortPlan>> closed =
        PortEditSheet::show(self->context(), self->currentPlan(), kind, index);
    self.reset();
    const std::optional<PortPlan> edited = co_await closed;
    if (!edited) co_return;
    if (kind == ProtocolKind::draxo) {
      // The extra port travels to the backend with every Draxo start, from this device's
      // override.
      const std::optional<ProtocolPorts> draxo = edited->of(ProtocolKind::draxo);
      if (draxo && draxo->currentSlots.size() >= 2 && draxo->currentSlots[1].port >= 1) {
        DraxoPortPlans::setDraxoPortOverride(serviceId, std::to_string(draxo->currentSlots[1].port));
      } else {
        DraxoPortPlans::setDraxoPortOverride(serviceId, std::nullopt);
      }
    }
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    self->setState([&] { self->plan = *edited; });
  }

  static Task<> _setDraxoDistribution(std::shared_ptr<ProtocolDetailPageState> self, std::vector<int> ports,
                                      bool only22) {
    const std::weak_ptr<ProtocolDetailPageState> weak = self;
    const std::string serviceId = self->widget().props.serviceId;
    self.reset();
    co_await DraxoPortPlans::setDraxoPortDistribution(serviceId, std::move(ports), only22);
    self = weak.lock();
    if (self && self->mounted()) self->setState();
    // The new pool reaches a running tunnel of the service through a fresh configuration;
    // neither step is waited for and their failures are not shown.
    ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(serviceId).ignore();
    MyVPN::reconnectIfActive(serviceId).ignore();
  }

  static Task<> _loadDraxoDistribution(std::shared_ptr<ProtocolDetailPageState> self) {
    const std::weak_ptr<ProtocolDetailPageState> weak = self;
    const std::string serviceId = self->widget().props.serviceId;
    self.reset();
    co_await DraxoPortPlans::loadDraxoPortDistribution(serviceId);
    self = weak.lock();
    if (self && self->mounted()) self->setState();
  }

  static Task<> _loadAwg(std::shared_ptr<ProtocolDetailPageState> self) {
    const std::weak_ptr<ProtocolDetailPageState> weak = self;
    const ProtocolDetailPageProps& props = self->widget().props;
    Task<AwgResult> reading = guardedRead(props.fetchAwg ? props.fetchAwg(props.serviceId)
                                                         : getKorvelAWGParams(props.serviceId));
    self.reset();
    const AwgResult result = co_await reading;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (const std::optional<KorvelAWGParams>& data = result.data(); result.isSuccess() && data) {
      self->setState([&] { self->awg = *data; });
    }
  }

  static Task<> _openAdvanced(std::shared_ptr<ProtocolDetailPageState> self) {
    const std::weak_ptr<ProtocolDetailPageState> weak = self;
    const ProtocolDetailPageProps& props = self->widget().props;
    toolkit::async::Future<std::any> closed = MyNavigator::pushToRight(
        self->context(), KorvelAWGParamsPage::kRouteName,
        KorvelAWGParamsPage::create({.serviceId = props.serviceId, .load = props.fetchAwg, .save = props.saveAwg}));
    self.reset();
    co_await closed;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    co_await _loadAwg(std::move(self));
  }

  std::optional<PortPlan> plan;
  std::optional<KorvelAWGParams> awg;
};

}  // namespace

std::shared_ptr<ui::StateBase> ProtocolDetailPage::createState() const {
  return std::make_shared<ProtocolDetailPageState>();
}

}  // namespace korvel::app
