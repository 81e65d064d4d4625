/*
 * Sorts services into sources, narrows a list to one source, and draws the button and picker sheet
 * that choose it. The button, the picker and filterVpnSources all work out the groups and the
 * effective key anew, so a stored key that no longer applies acts as "all" without being
 * rewritten. A tapped option closes the sheet with its key as the result; the handler in _open
 * records it and passes it to onChanged. The widget stores no choice itself: the owner has to hand
 * the key back as `selected`.
 */
#include "app/widgets/home/sheet/vpn_source_filter.h"

#include <algorithm>
#include <any>
#include <optional>

#include "app/services/business/business_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/home/sheet/vpn_list_groups.h"
#include "app/widgets/home/sheet/vpn_sheet_icons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr const char* kAll = "all";
// This key and the company prefix are compared as plain text with what vpnGroupSourceKey returns,
// so both sides must change together.
constexpr const char* kFree = "free";
constexpr const char* kCompanyPrefix = "company:";
// "all" belongs to no group kind, so it brings its own colour.
constexpr ui::Color kAllColor{0xFF90CDF4};

bool hasKey(const VpnSourceGroups& groups, const std::string& key) {
  return std::any_of(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == key; });
}

// The result points into `groups` and is valid only while that vector lives unchanged. Null means
// the key has no entry, which differs from an entry with an empty list, such as a free source that
// is merely offered.
const ActiveServiceList* servicesOf(const VpnSourceGroups& groups, const std::string& key) {
  for (const auto& [k, services] : groups) {
    if (k == key) return &services;
  }
  return nullptr;
}

// Whatever matches no test, "personal" included, counts as personal. "company:org-1" gives
// corporate through its prefix. "all" would also end up as personal, which is why colorOf tests
// for it first.
VpnGroupKind kindOfSource(const std::string& key) {
  if (key == "shared") return VpnGroupKind::shared;
  if (key == "friends") return VpnGroupKind::guest;
  if (key == kFree) return VpnGroupKind::free;
  if (key.starts_with(kCompanyPrefix)) return VpnGroupKind::corporate;
  return VpnGroupKind::personal;
}

ui::Color colorOf(const std::string& key) { return key == kAll ? kAllColor : vpnKindLook(kindOfSource(key)).color; }

ui::TextStyle filterText(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w600) {
  return ui::TextStyle{
      .color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The picker's content: the title with its close button, the hint, one option per source.
struct PickerContent {
  // Copies rather than references, because the sheet's builder runs after _open has returned. A
  // change of services while the picker is open does not reach it.
  VpnSourceGroups groups;
  ActiveServiceList services;
  bool includeFree = false;
  // The key in force when the picker opened; the row with this key gets the check mark and the
  // tint.
  std::string effective;
};

// Every part of the row is derived from the key through the static helpers of VpnSourceFilter, so
// the picker and the button give a source the same icon and label.
ui::WidgetPtr optionRow(ui::BuildContext& sheet, const PickerContent& content, const std::string& key,
                        const toolkit::l10n::Localizations& texts) {
  const bool on = key == content.effective;
  const ui::Color color = colorOf(key);
  ui::WidgetList row{
      ui::Icon::create({.icon = VpnSourceFilter::icon(key), .size = 20, .color = color}),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Text::create({.data = VpnSourceFilter::label(key, content.groups, texts),
                                                       .style = filterText(KorvelPalette::white, 15),
                                                       .maxLines = 2,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
      ui::SizedBox::create({.width = 8}),
      ui::Text::create(
          {.data = std::to_string(VpnSourceFilter::count(key, content.groups, content.services, content.includeFree)),
           .style = filterText(KorvelPalette::caption, 13.5, ui::FontWeight::w500)})};
  row.push_back(ui::SizedBox::create({.width = 10}));
  // An empty box as wide as the check mark keeps the counts in one column across checked and
  // unchecked rows.
  row.push_back(on ? ui::WidgetPtr(ui::Icon::create({.icon = ui::Icons::check, .size = 20, .color = color}))
                   : ui::WidgetPtr(ui::SizedBox::create({.width = 20})));
  // The key is captured by value because the parameter is gone by the time of a tap. It travels as
  // a std::string inside std::any, the type the handler in _open asks for. Opaque hit testing lets
  // the gaps between the texts take the tap too, and the transparent border of an unchecked row
  // keeps it the same size as the checked one.
  return ui::GestureDetector::create(
      {.key = ui::ValueKey<std::string>::make(std::string(VpnSourceFilter::kOptionKeyPrefix) + key),
       .onTap = [&sheet, key] { ui::Navigator::of(sheet).pop(std::any(key)); },
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Container::create(
           {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12}),
            .decoration = ui::BoxDecoration{.color = on ? color.withOpacity(0.16) : ui::Color(0x00000000),
                                            .border = ui::Border::all(
                                                {.color = on ? color.withOpacity(0.55) : ui::Color(0x00000000)}),
                                            .borderRadius = ui::BorderRadius::circular(12)},
            .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 4})),
            .child = ui::Row::create({.children = std::move(row)})})});
}

ui::WidgetPtr picker(ui::BuildContext& sheet, const PickerContent& content) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(sheet);
  ui::WidgetList options;
  // "all" is not a group made by vpnSourceGroups, so its option is added by hand, ahead of the
  // groups in their display order.
  options.push_back(optionRow(sheet, content, kAll, texts));
  for (const auto& [key, services] : content.groups) options.push_back(optionRow(sheet, content, key, texts));
  const double maxHeight = ui::MediaQuery::sizeOf(sheet).height * 0.75;
  // The sheet is as tall as its content up to three quarters of the screen: 600 on a screen 800
  // high. Beyond that only the options scroll, since the Flexible gives them the height left under
  // the title and hint. The close button pops without a value, which the handler in _open treats
  // as no pick.
  return ui::ConstrainedBox::create(
      {.constraints = {.maxHeight = maxHeight},
       .child = ui::Padding::create(
           {.padding = ui::EdgeInsets::fromLTRB(16, 12, 16, 16),
            .child = ui::Column::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {
                     ui::Row::create(
                         {.children = {ui::Expanded::create(
                                           {.child = ui::Text::create({.data = texts.tr("vpn_source_title"),
                                                                       .style = filterText(KorvelPalette::white, 18,
                                                                                           ui::FontWeight::w700)})}),
                                       ui::IconButton::create(
                                           {.key = ui::ValueKey<std::string>::make(VpnSourceFilter::kCloseKey),
                                            .icon = ui::Icons::close,
                                            .onPressed = [&sheet] { ui::Navigator::of(sheet).pop(); },
                                            .color = KorvelPalette::caption,
                                            .tooltip = texts.tr("close")})}}),
                     ui::Text::create({.data = texts.tr("vpn_source_hint"),
                                       .style = filterText(KorvelPalette::caption, 13.5, ui::FontWeight::w500)}),
                     ui::SizedBox::create({.height = 12}),
                     ui::Flexible::create(
                         {.child = ui::SingleChildScrollView::create(
                              {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                            .children = std::move(options)})})})}})})});
}

class VpnSourceFilterState final : public ui::State<VpnSourceFilter> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnSourceFilterProps& p = widget().props;
    VpnSourceGroups groups = vpnSourceGroups(p.services, p.freeOffered);
    // One source leaves nothing to choose. An offered free source counts as an entry, so personal
    // services alone show the button when freeOffered is set and nothing when it is not.
    if (groups.size() < 2) return ui::SizedBox::shrink();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Text, colour and icon all follow the effective key, not p.selected, so the button names the
    // source that is really applied.
    const std::string effective = effectiveVpnSource(p.services, p.selected, p.freeOffered);
    // The short text stands in for "all" only; a chosen source reads its usual label in the
    // compact form too.
    const std::string text = p.compact && effective == kAll ? texts.tr("vpn_sheet_filter_all")
                                                            : VpnSourceFilter::label(effective, groups, texts);
    const ui::Color color = colorOf(effective);
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr button = ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(VpnSourceFilter::kKey),
         .onPressed =
             [weak] {
               // The weak pointer keeps the button from prolonging this state's life, and
               // mounted() covers a state that is still alive but has left the tree.
               if (auto self = std::static_pointer_cast<VpnSourceFilterState>(weak.lock()); self && self->mounted())
                 self->_open();
             },
         .style = ui::ButtonStyle{.foregroundColor = color,
                                  .padding =
                                      ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = p.compact ? 0.0 : 6.0}),
                                  // The header's form is no taller than its line.
                                  .minHeight = p.compact ? std::optional<double>(30) : std::nullopt},
         .child = ui::Row::create(
             {.mainAxisSize = ui::MainAxisSize::min,
              .children = {ui::Icon::create({.icon = VpnSourceFilter::icon(effective), .size = 16, .color = color}),
                           ui::SizedBox::create({.width = 6}),
                           ui::Flexible::create({.child = ui::Text::create({.data = text,
                                                                            .style = filterText(color, 13.5),
                                                                            .maxLines = 2,
                                                                            .overflow = ui::TextOverflow::ellipsis})}),
                           ui::SizedBox::create({.width = 2}),
                           ui::Icon::create({.icon = AppIcons::keyboardArrowDown, .size = 18, .color = color})}})});
    const double above = p.compact ? 0 : (p.sheetStyle ? 8 : 0);
    // In the sheet's list the insets are 12, 8, 12 and 4; the compact form has none, whatever
    // sheetStyle says. The Flexible lets the button stay as narrow as its text but bounds it to
    // the row, so that a long company name wraps and is then cut with an ellipsis.
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::fromLTRB(p.compact ? 0 : 12, above, p.compact ? 0 : 12, p.compact ? 0 : 4),
         .child = ui::Row::create({.children = {ui::Flexible::create({.child = std::move(button)})}})});
  }

 private:
  void _open() {
    const VpnSourceFilterProps& p = widget().props;
    // Groups and effective key are computed with the same arguments as in build, so the checked
    // option is the source the button shows.
    PickerContent content{.groups = vpnSourceGroups(p.services, p.freeOffered),
                          .services = p.services,
                          .includeFree = p.freeOffered,
                          .effective = effectiveVpnSource(p.services, p.selected, p.freeOffered)};
    // The sheet may close after this widget is gone, so the handler holds the state weakly as
    // well.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::showModalBottomSheet(
        context(),
        {.builder = [content = std::move(content)](ui::BuildContext& sheet) { return picker(sheet, content); },
         .isScrollControlled = true,
         .backgroundColor = KorvelPalette::darkSurface})
        .then([weak](const std::any& result) {
          // No key comes out when the sheet was closed without a pick. In that case, or when the
          // control has left the screen, neither the record nor the callback happens.
          const std::optional<std::string> key = ui::routeResultAs<std::string>(result);
          auto self = std::static_pointer_cast<VpnSourceFilterState>(weak.lock());
          if (!key || !self || !self->mounted()) return;
          // The record gets the shortened value, while onChanged below gets the full key, which
          // the owner needs to tell one company from another.
          AppActionEvents::setting("vpn_source_filter", VpnSourceFilter::settingValue(*key));
          // The props are read at this moment, so a callback replaced while the picker was open is
          // the one called. Picking the key already in force is reported as well.
          if (self->widget().props.onChanged) self->widget().props.onChanged(*key);
        })
        .ignore();
  }
};

}  // namespace

// Several display groups can share one source key, and their services are then merged. Groups with
// the keys "personal", "friends", "friends" give two entries, the second holding the services of
// both friends groups.
VpnSourceGroups vpnSourceGroups(const ActiveServiceList& services, bool includeFree) {
  VpnSourceGroups groups;
  for (const VpnListGroup& group : groupServicesForList(services)) {
    for (const ActiveServicePtr& service : group.services) {
      if (!service) continue;
      const std::string key = vpnGroupSourceKey(*service);
      // A linear search in a vector, not a map, because the order in which keys first appear is
      // the order of the picker's options.
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == key; });
      if (it == groups.end()) {
        groups.emplace_back(key, ActiveServiceList{});
        // emplace_back may move the vector's storage and invalidate `it`, so the iterator is taken
        // again and points at the new entry.
        it = std::prev(groups.end());
      }
      it->second.push_back(service);
    }
  }
  // Done after the walk, so that a real free service prevents a second "free" entry and the empty
  // one comes last. The added entry counts towards the two sources the filter needs.
  if (includeFree && !hasKey(groups, kFree)) groups.emplace_back(kFree, ActiveServiceList{});
  return groups;
}

std::string effectiveVpnSource(const ActiveServiceList& services, const std::string& source, bool includeFree) {
  const VpnSourceGroups groups = vpnSourceGroups(services, includeFree);
  // With the groups "personal" and "shared", "shared" stays while "company:org-1" becomes "all".
  // With "personal" as the only group, even "personal" becomes "all".
  return groups.size() >= 2 && hasKey(groups, source) ? source : std::string(kAll);
}

ActiveServiceList filterVpnSources(const ActiveServiceList& services, const std::string& source, bool includeFree) {
  // includeFree has to match the widget's freeOffered, or list and button can disagree. With
  // "free" chosen and no free service among personal ones, true gives an empty list, while false
  // falls back to "all" and returns every service.
  const std::string effective = effectiveVpnSource(services, source, includeFree);
  // The list is returned as it is, null entries included; the loop below skips them.
  if (effective == kAll) return services;
  ActiveServiceList out;
  for (const ActiveServicePtr& service : services) {
    if (service && vpnGroupSourceKey(*service) == effective) out.push_back(service);
  }
  return out;
}

// Only the group's first service is asked, as all services under one company key stand for the
// same company. A key without an entry gives an empty name, which label turns into the unnamed
// text.
std::string VpnSourceFilter::companyName(const std::string& key, const VpnSourceGroups& groups) {
  const ActiveServiceList* services = servicesOf(groups, key);
  if (services == nullptr || services->empty() || !services->front()) return {};
  const ActiveService& first = *services->front();
  std::optional<std::string> name = first.corporateCompanyName();
  // A name made only of spaces counts as missing. The business state's answer then replaces it,
  // even when that answer is also empty.
  if (!name || text::trimUnicodeSpace(*name).empty()) name = BusinessState::instance().companyForService(first.id());
  return name ? std::string(text::trimUnicodeSpace(*name)) : std::string();
}

std::string VpnSourceFilter::label(const std::string& key, const VpnSourceGroups& groups,
                                   const toolkit::l10n::Localizations& texts) {
  if (key.starts_with(kCompanyPrefix)) {
    const std::string company = companyName(key, groups);
    return company.empty() ? texts.tr("vpn_source_company_unnamed")
                           : texts.tr("vpn_source_company", {{"company", company}});
  }
  // The key is part of the text's id: "friends" reads "vpn_source_friends". A new source key
  // therefore needs a text with the matching id.
  return texts.tr("vpn_source_" + key);
}

int VpnSourceFilter::count(const std::string& key, const VpnSourceGroups& groups, const ActiveServiceList& services,
                           bool includeFree) {
  const ActiveServiceList* free = servicesOf(groups, kFree);
  // No entry and an empty entry mean the same here: no listed service is free.
  const bool freeEmpty = free == nullptr || free->empty();
  // An offered free service that is not in the list yet counts as one. Three services, none of
  // them free, show 4 for "all" and 1 for "free"; if one of the three is free, they show 3 and 1.
  if (key == kAll) return static_cast<int>(services.size()) + (includeFree && freeEmpty ? 1 : 0);
  if (key == kFree && includeFree && freeEmpty) return 1;
  const ActiveServiceList* own = servicesOf(groups, key);
  return own == nullptr ? 0 : static_cast<int>(own->size());
}

const ui::IconData& VpnSourceFilter::icon(const std::string& key) {
  if (key == kAll) return VpnSheetIcons::filterList;
  if (key == "personal") return VpnSheetIcons::person;
  if (key == "friends") return VpnSheetIcons::people;
  if (key == "shared") return VpnSheetIcons::groups;
  if (key == kFree) return AppIcons::cardGiftcard;
  // Company keys arrive here because they differ by organisation id and match none of the fixed
  // keys. So does any unknown key, which colorOf paints as personal.
  return VpnSheetIcons::business;
}

// "company:org-1" becomes "company", so the organisation id stays out of the recorded setting.
std::string VpnSourceFilter::settingValue(const std::string& key) {
  return key.starts_with(kCompanyPrefix) ? std::string("company") : key;
}

std::shared_ptr<ui::StateBase> VpnSourceFilter::createState() const { return std::make_shared<VpnSourceFilterState>(); }

}  // namespace korvel::app
