#pragma once

// The views the services sheet is made of: a source group's header, one service's row and its
// pieces (place line, tags, meta line, settings button), the split chip and badge row, a
// company bundle's line, the selected service's header at the top of the sheet, the
// connection-state dot, the tier badge, and a wrapper hiding part of the sheet while it is
// collapsed. They draw what the route labels and the groups computed and hold no state.
//
//   VpnRouteTile::create({.labels = labels, .selected = true, .onTap = tap, .onSettings = gear})
//   VpnGroupHeader::create({.group = group})

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/models/service_location_label.h"
#include "app/widgets/home/sheet/vpn_list_groups.h"
#include "app/widgets/home/sheet/vpn_route_labels.h"
#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "app/widgets/split_exit/badges/vpn_split_badge_row.h"
#include "app/widgets/split_exit/badges/vpn_split_chip.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"

namespace korvel::app {

// The badge marking an outside, shared or free service.
struct VpnTierBadgeProps {
  toolkit::ui::KeyRef key;
  ServiceTierMark mark;
  bool large = false;
};
class VpnTierBadge final
    : public toolkit::ui::PropsWidget<VpnTierBadge, toolkit::ui::StatelessWidget, VpnTierBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  // The badge of the service; none for an own personal service.
  static std::optional<ServiceTierMark> forService(const ActiveService& service) { return serviceTierMark(service); }
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct VpnGroupHeaderProps {
  toolkit::ui::KeyRef key;
  VpnListGroup group;
};
class VpnGroupHeader final
    : public toolkit::ui::PropsWidget<VpnGroupHeader, toolkit::ui::StatelessWidget, VpnGroupHeaderProps> {
 public:
  using PropsWidget::PropsWidget;
  // The title and the detail (none when absent or empty) of the group in these texts.
  static std::pair<std::string, std::optional<std::string>> titleOf(const VpnListGroup& group,
                                                                    const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The place line: flag, the place's title, the tier badge.
struct VpnRouteLinesProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<const VpnRouteLabels> labels;
  bool prominent = false;
};
class VpnRouteLines final
    : public toolkit::ui::PropsWidget<VpnRouteLines, toolkit::ui::StatelessWidget, VpnRouteLinesProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct VpnRouteTileProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<const VpnRouteLabels> labels;
  bool selected = false;
  toolkit::ui::WidgetList notices;
  toolkit::ui::WidgetList footers;
  std::function<void()> onTap;
  std::function<void()> onSettings;
};
class VpnRouteTile final
    : public toolkit::ui::PropsWidget<VpnRouteTile, toolkit::ui::StatelessWidget, VpnRouteTileProps> {
 public:
  // The settings button's image (22 by 22), also at the selected service's header.
  static constexpr const char* kSettingsAsset = "assets/images/buttons/home/settings.png";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The texts isolated by direction and joined with "  ·  " when they fit one line, else one
// per line; a single text is shown bare.
struct VpnMetaLineProps {
  toolkit::ui::KeyRef key;
  std::vector<std::string> texts;
  bool centered = false;
};
class VpnMetaLine final : public toolkit::ui::PropsWidget<VpnMetaLine, toolkit::ui::StatelessWidget, VpnMetaLineProps> {
 public:
  static constexpr toolkit::ui::Color kColor{0xFF9AB0D6};
  using PropsWidget::PropsWidget;
  // The texts joined on one line, each between the first-strong and pop isolate marks.
  static std::string joined(const std::vector<std::string>& texts);
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct VpnStateDotProps {
  toolkit::ui::KeyRef key;
  bool connected = false;
  bool connecting = false;
  bool compact = false;
};
class VpnStateDot final : public toolkit::ui::PropsWidget<VpnStateDot, toolkit::ui::StatelessWidget, VpnStateDotProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Hides its child (keeping its state) while the sheet is collapsed, when enabled.
struct VpnHideWhenCollapsedProps {
  toolkit::ui::KeyRef key;
  bool enabled = true;
  std::shared_ptr<toolkit::ui::DraggableScrollableController> sheetController;
  double collapsedSize = 0;
  toolkit::ui::WidgetPtr child;
};
class VpnHideWhenCollapsed final
    : public toolkit::ui::PropsWidget<VpnHideWhenCollapsed, toolkit::ui::StatefulWidget, VpnHideWhenCollapsedProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The selected service's header at the top of the sheet.
struct VpnSelectedHeaderProps {
  toolkit::ui::KeyRef key;
  // The element key of the heading.
  std::string headingKey = "vpn-sheet-a-heading";
  std::shared_ptr<const VpnSheetData> data;
  std::shared_ptr<toolkit::ui::DraggableScrollableController> sheetController;
  double collapsedSize = 0;
  bool compact = false;
  bool veryCompact = false;
  std::function<void()> onTap;
};
class VpnSelectedHeader final
    : public toolkit::ui::PropsWidget<VpnSelectedHeader, toolkit::ui::StatefulWidget, VpnSelectedHeaderProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct CorporateBundleLineProps {
  toolkit::ui::KeyRef key;
  CorporateBundle bundle;
  ActiveServiceList members;
};
class CorporateBundleLine final
    : public toolkit::ui::PropsWidget<CorporateBundleLine, toolkit::ui::StatelessWidget, CorporateBundleLineProps> {
 public:
  using PropsWidget::PropsWidget;
  // The chip's text and the members line (none without members) in these texts' language.
  static std::pair<std::string, std::optional<std::string>> textsOf(const CorporateBundle& bundle,
                                                                    const ActiveServiceList& members,
                                                                    const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
