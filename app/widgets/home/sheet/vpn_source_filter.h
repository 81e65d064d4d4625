#pragma once

// The source filter of the services list: narrows the list to one source (own services,
// shared-tier services, one company's services, services shared with the user, free
// services) or shows them all.
//
//   VpnSourceGroups groups = vpnSourceGroups(services, /*includeFree=*/true);
//   ActiveServiceList shown = filterVpnSources(services, "company:org-1", /*includeFree=*/false);
//   VpnSourceFilter::create({.services = services, .selected = key, .onChanged = choose, .sheetStyle = true})
//
// Source keys: "all" (no filter), "personal", "shared", "company:" and an organisation id,
// "friends", "free".

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// Source key and its services, in the order the keys first came up.
using VpnSourceGroups = std::vector<std::pair<std::string, ActiveServiceList>>;

// The services by source, walking the list's groups in display order (personal, shared,
// companies, people sharing with the user, free); everyone sharing with the user falls into
// the one "friends" entry. With includeFree an empty "free" entry closes the list when no
// service is free.
VpnSourceGroups vpnSourceGroups(const ActiveServiceList& services, bool includeFree);

// The chosen key while the grouping has two entries or more and one of them is that key;
// "all" otherwise (a company that left the list, a list of one source).
std::string effectiveVpnSource(const ActiveServiceList& services, const std::string& source, bool includeFree);

// The services of the effective source, in the list's order; the list itself for "all".
ActiveServiceList filterVpnSources(const ActiveServiceList& services, const std::string& source, bool includeFree);

struct VpnSourceFilterProps {
  toolkit::ui::KeyRef key;
  ActiveServiceList services;
  // The chosen source key (what the owner stored; the effective one may differ).
  std::string selected = "all";
  // Offer the free source even when no listed service is free.
  bool freeOffered = false;
  // Called with the picked key, also when it is the one in force.
  std::function<void(const std::string&)> onChanged;
  // In the services sheet's list: a little room above.
  bool sheetStyle = false;
  // The form of the sheet's header: flush, and "vpn_sheet_filter_all" while nothing is chosen.
  bool compact = false;
};

// Nothing (no room) while the services fall into fewer than two sources. Otherwise a text
// button keyed "vpn-source-filter" with the effective source's icon, its label and a
// downward arrow; a press opens the picker sheet ("vpn_source_title", a close button, the
// hint "vpn_source_hint", one option per source keyed "vpn-source-option-<key>", "all"
// first, each with its count and the effective one checked). A pick records the setting
// change "vpn_source_filter" and calls onChanged, while the control is still on screen.
class VpnSourceFilter final
    : public toolkit::ui::PropsWidget<VpnSourceFilter, toolkit::ui::StatefulWidget, VpnSourceFilterProps> {
 public:
  static constexpr const char* kKey = "vpn-source-filter";
  static constexpr const char* kOptionKeyPrefix = "vpn-source-option-";
  static constexpr const char* kCloseKey = "vpn-source-close";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The text of a source key; a company reads its name ("vpn_source_company" with
  // `company`), "vpn_source_company_unnamed" when it has none.
  static std::string label(const std::string& key, const VpnSourceGroups& groups,
                           const toolkit::l10n::Localizations& texts);
  // The company name of a company key: the first service's company name, else the business
  // state's for that service, trimmed; empty when neither has one.
  static std::string companyName(const std::string& key, const VpnSourceGroups& groups);
  // The count an option shows: "all" every service (and the offered free one when no service
  // is free), an empty offered "free" 1, any other source its services.
  static int count(const std::string& key, const VpnSourceGroups& groups, const ActiveServiceList& services,
                   bool includeFree);
  static const toolkit::ui::IconData& icon(const std::string& key);
  // The value of the recorded setting change: the key, "company" for every company.
  static std::string settingValue(const std::string& key);
};

}  // namespace korvel::app
