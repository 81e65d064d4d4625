// The relay routing rules page: its start, its screen and how it is opened.

#include <any>
#include <memory>
#include <utility>

#include "app/pages/settings/split_tunneling/rules/relay_rule_load.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/pages/settings/split_tunneling/view/pull_to_reload.h"
#include "app/pages/settings/split_tunneling/view/split_tunneling_sections.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/location_split/shared_split_notice.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr line(std::string data, double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400,
                   ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k), .data = std::move(data), .style = face(size, color, weight)});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The body below the title, top to bottom; each block stops where the page says nothing more.
ui::WidgetList bodyOf(SplitTunnelingPageState& page) {
  ui::WidgetList body{line(page.text("split_tunneling"), 24, KorvelPalette::white, ui::FontWeight::w700), gap(8)};
  const bool onlyShared = page.onlySharedServices();
  if (!onlyShared) {
    body.push_back(line(page.text("split_tunnel_description"), 14, KorvelPalette::muted));
    body.push_back(gap(6));
    body.push_back(line(page.text("split_tunnel_fallback_note"), 12, KorvelPalette::dimCaption));
    body.push_back(gap(12));
  }
  if (page.loadError) {
    body.push_back(line(*page.loadError, 13, KorvelPalette::warning, ui::FontWeight::w500, key("split-tunnel-load-error")));
    body.push_back(gap(12));
  }
  if (onlyShared) {
    body.push_back(SharedSplitNotice::create({}));
    return body;
  }
  const ActiveServiceList owned = page.ownedServices();
  if (owned.empty() && !page.servicesFailed) {
    body.push_back(ui::Column::create(
        {.key = key(SplitTunnelingPage::kNoServiceKey),
         .crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {line(page.text("split_tunnel_no_service_title"), 16, KorvelPalette::white, ui::FontWeight::w700),
                      gap(4), line(page.text("split_tunnel_no_service_body"), 13, KorvelPalette::muted)}}));
    return body;
  }
  if (owned.size() == 1) {
    body.push_back(ui::Column::create(
        {.key = key("split-tunnel-one-service"),
         .crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {line(page.text("split_tunnel_one_service_title"), 14, KorvelPalette::white, ui::FontWeight::w700),
                      gap(4), line(page.text("split_tunnel_one_service_direct"), 12, KorvelPalette::muted), gap(2),
                      line(page.text("split_tunnel_one_service_needs_two"), 12, KorvelPalette::muted)}}));
    body.push_back(gap(12));
  }
  body.push_back(ruDirectPresetCard(page));
  body.push_back(gap(12));
  body.push_back(perDeviceSwitchCard(page));
  body.push_back(gap(12));
  body.push_back(relayRulesCard(page));
  body.push_back(gap(14));
  body.push_back(ruleActionButtons(page));
  body.push_back(gap(18));
  body.push_back(presetChipRow(page));
  body.push_back(gap(22));
  body.push_back(splitConnectButton(page));
  return body;
}

}  // namespace

void SplitTunnelingPageState::initState() {
  TrialOfferAnalytics::screenView(SplitTunnelingPage::kScreenName);
  loadRelayRules(self()).ignore();
}

ui::WidgetPtr SplitTunnelingPageState::build(ui::BuildContext&) {
  ui::WidgetPtr content;
  if (loading) {
    content = ui::Center::create({.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent})});
  } else {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    content = ui::GestureDetector::create(
        {.onTap = [weak] {
           auto self = weak.lock();
           if (self && self->mounted()) ui::FocusScope::of(self->context()).unfocus();
         },
         .child = pullToReload({.key = key("split-tunnel-body"),
                                .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 28),
                                .onReload =
                                    [weak] {
                                      auto self = std::static_pointer_cast<SplitTunnelingPageState>(weak.lock());
                                      if (self && self->mounted()) loadRelayRules(self).ignore();
                                    },
                                .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                             .children = bodyOf(*this)})})});
  }
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = text("split_tunneling")})}),
                         ui::Expanded::create({.child = std::move(content)})}})});
}

std::shared_ptr<ui::StateBase> SplitTunnelingPage::createState() const {
  return std::make_shared<SplitTunnelingPageState>();
}

toolkit::async::Future<void> SplitTunnelingPage::open(ui::BuildContext& context, SplitTunnelingPageProps props) {
  return MyNavigator::pushToRight(context, kRouteName, SplitTunnelingPage::create(std::move(props)))
      .then([](const std::any&) {});
}

}  // namespace korvel::app
