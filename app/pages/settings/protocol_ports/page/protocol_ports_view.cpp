// The protocol ports page's look: the spinner while loading, the notice and retry after a
// failed read, else the list under the title bar (status, sections, reset) with the pending
// bar floating over its end.

#include <algorithm>
#include <string>

#include "app/pages/settings/protocol_ports/page/protocol_ports_page_state.h"
#include "app/pages/settings/protocol_ports/page/protocol_row.h"
#include "app/pages/settings/protocol_ports/views/port_intro_card.h"
#include "app/pages/settings/protocol_ports/views/port_notice.h"
#include "app/pages/settings/protocol_ports/views/port_outline_button.h"
#include "app/pages/settings/protocol_ports/views/port_pending_bar.h"
#include "app/pages/settings/protocol_ports/views/port_status_banner.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

ui::WidgetPtr ProtocolPortsPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetPtr title = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Text::create(
               {.data = texts.tr("ports_title"), .style = portTextStyle(18, ui::FontWeight::w700), .maxLines = 1}),
           ui::Text::create({.data = props().locationLabel,
                             .style = portTextStyle(12.5, ui::FontWeight::w400, ui::Color{0xA6FFFFFF}),
                             .maxLines = 1,
                             .overflow = ui::TextOverflow::ellipsis})}});
  ui::WidgetPtr body;
  if (_loading) {
    body = ui::Center::create({.child = ui::SizedBox::create(
                                   {.key = key("ports-loading"),
                                    .width = 32,
                                    .height = 32,
                                    .child = ui::CircularProgressIndicator::create(
                                        {.color = portToneColor(PortTone::accent), .strokeWidth = 3, .size = 32})})});
  } else if (_error || !_edited) {
    body = failedView(texts);
  } else {
    body = listView(texts);
  }
  return PrimaryBackground::create(
      {.child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = {KorvelAppBar::create({.centerTitle = false, .title = std::move(title)}),
                                            ui::Expanded::create({.child = std::move(body)})}})});
}

ui::WidgetPtr ProtocolPortsPageState::failedView(const toolkit::l10n::Localizations& texts) {
  ui::WidgetPtr notice = _unavailable ? PortNotice::create({.key = key("ports-unavailable"),
                                                            .icon = AppIcons::schedule,
                                                            .tone = PortTone::accent,
                                                            .title = texts.tr("ports_unavailable_title"),
                                                            .body = texts.tr("ports_unavailable")})
                                      : PortNotice::create({.key = key("ports-load-error"),
                                                            .icon = AppIcons::cloudOff,
                                                            .tone = PortTone::error,
                                                            .title = texts.tr("ports_load_error"),
                                                            .body = _error.value_or("")});
  const Weak weak = weak_from_this();
  return ui::ListView::create(
      {.padding = ui::EdgeInsets::all(20),
       .children = {std::move(notice), ui::SizedBox::create({.height = 16}),
                    ui::Center::create({.child = PortOutlineButton::create({.key = key("ports-retry"),
                                                                            .icon = ui::Icons::refresh,
                                                                            .label = texts.tr("ports_retry"),
                                                                            .onPressed = [weak] {
                                                                              if (Self s = mountedSelf(weak))
                                                                                _load(s).ignore();
                                                                            }})})}});
}

ui::WidgetPtr ProtocolPortsPageState::statusView(const toolkit::l10n::Localizations& texts) {
  switch (_status) {
    case ApplyStatus::applying:
      return PortStatusBanner::create(PortStatusBanner::applying(texts, applyProgress()));
    case ApplyStatus::done:
      return PortStatusBanner::create(PortStatusBanner::done(texts, _liveReconnected));
    case ApplyStatus::slow: {
      const Weak weak = weak_from_this();
      return ui::Column::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
           .children = {PortStatusBanner::create(PortStatusBanner::slow(texts)), ui::SizedBox::create({.height = 12}),
                        ui::Center::create({.child = PortOutlineButton::create({.key = key("ports-check-again"),
                                                                                .icon = ui::Icons::refresh,
                                                                                .label = texts.tr("ports_check_again"),
                                                                                .onPressed = [weak] {
                                                                                  if (Self s = mountedSelf(weak))
                                                                                    _load(s).ignore();
                                                                                }})})}});
    }
    case ApplyStatus::idle:
      break;
  }
  return PortIntroCard::create({.customCount = customCount()});
}

ui::WidgetPtr ProtocolPortsPageState::section(const std::string& sectionKey, const std::string& title,
                                              const std::vector<ProtocolPorts>& entries,
                                              const std::vector<PortChange>& changes) {
  const bool applying = _status == ApplyStatus::applying;
  const Weak weak = weak_from_this();
  ui::WidgetList rows;
  for (const ProtocolPorts& entry : entries) {
    if (!rows.empty()) rows.push_back(ui::Container::create({.color = ui::Color{0x14FFFFFF}, .height = 1}));
    const ProtocolKind kind = entry.kind;
    const bool pending = !applying && std::any_of(changes.begin(), changes.end(),
                                                  [kind](const PortChange& c) { return c.kind == kind; });
    rows.push_back(ProtocolRow::create({.ports = entry,
                                        .serviceId = props().serviceId,
                                        .draxoExtraSupported = _draxoExtraSupported,
                                        .pending = pending,
                                        .applying = applying && _applyingKinds.count(kind) > 0,
                                        .onTap = applying ? std::function<void()>() : [weak, kind] {
                                          if (Self s = mountedSelf(weak)) openProtocol(s, kind).ignore();
                                        }}));
  }
  return ui::Column::create(
      {.key = key(sectionKey),
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {
           ui::Padding::create(
               {.padding = ui::EdgeInsets::fromLTRB(4, 0, 4, 8),
                .child = ui::Text::create({.data = upperCased(title, ui::Localizations::of(context()).languageCode()),
                                           .style = portTextStyle(12, ui::FontWeight::w700, ui::Color{0x99FFFFFF})})}),
           ui::Container::create({.decoration = ui::BoxDecoration{.color = ui::Color{0x0FFFFFFF},
                                                                  .border = ui::Border::all(ui::BorderSide{
                                                                      .color = ui::Color{0x1AFFFFFF}, .width = 1}),
                                                                  .borderRadius = ui::BorderRadiusGeometry(
                                                                      ui::BorderRadius::circular(16))},
                                  .clipBehavior = ui::Clip::antiAlias,
                                  .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                               .children = std::move(rows)})})}});
}

ui::WidgetPtr ProtocolPortsPageState::listView(const toolkit::l10n::Localizations& texts) {
  const bool applying = _status == ApplyStatus::applying;
  const std::vector<PortChange> pendingChanges = changes();
  const std::size_t pendingCount = applying ? 0 : pendingChanges.size();
  std::vector<ProtocolPorts> recommended;
  std::vector<ProtocolPorts> other;
  for (const ProtocolPorts& entry : _edited->protocols) {
    if (!entry.offered) continue;
    (entry.recommended || isRecommendedKind(entry.kind) ? recommended : other).push_back(entry);
  }
  ui::WidgetList children{statusView(texts)};
  if (!recommended.empty()) {
    children.push_back(ui::SizedBox::create({.height = 24}));
    children.push_back(
        section("ports-section-recommended", texts.tr("ports_recommended"), recommended, pendingChanges));
  }
  if (!other.empty()) {
    children.push_back(ui::SizedBox::create({.height = 24}));
    children.push_back(section("ports-section-other", texts.tr("ports_other"), other, pendingChanges));
  }
  const Weak weak = weak_from_this();
  if (customCount() > 0 && !applying) {
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(ui::Center::create(
        {.child = TvFocusRing::create(
             {.key = key("ports-reset-all"),
              .borderRadius = 14,
              .child = ui::TextButton::create(
                  {.onPressed =
                       [weak] {
                         if (Self s = mountedSelf(weak)) s->resetAll();
                       },
                   .style = {.foregroundColor = portToneColor(PortTone::accent)},
                   .child = ui::Row::create(
                       {.mainAxisSize = ui::MainAxisSize::min,
                        .children = {
                            ui::Icon::create(
                                {.icon = AppIcons::restart, .size = 18, .color = portToneColor(PortTone::accent)}),
                            ui::SizedBox::create({.width = 6}),
                            ui::Text::create({.data = texts.tr("ports_reset_all"),
                                              .style = portTextStyle(14, ui::FontWeight::w600,
                                                                     portToneColor(PortTone::accent))})}})})})}));
  }
  ui::WidgetPtr list =
      ui::ListView::create({.controller = _scroll,
                            .padding = ui::EdgeInsets::fromLTRB(16, 12, 16, pendingCount > 0 ? 120 : 32),
                            .children = std::move(children)});
  if (pendingCount == 0) return list;
  return ui::Stack::create(
      {.children = {ui::Positioned::fill({.child = std::move(list)}),
                    ui::Positioned::create({.left = 16,
                                            .right = 16,
                                            .bottom = 20,
                                            .child = PortPendingBar::create({.count = pendingCount, .onApply = [weak] {
                                                                               if (Self s = mountedSelf(weak))
                                                                                 review(s).ignore();
                                                                             }})})}});
}

}  // namespace korvel::app
