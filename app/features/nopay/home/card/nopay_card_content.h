#pragma once

// What the test drive's home card shows for one home view: accent, icon (or a spinner),
// title, status line, detail with its optional link, and the button's label. Flows B and C
// have their own contents for some stages; everything else takes flow A's.
//
//   NopayCardContent c = nopayCardContent(view, texts);   // running, 90 s left:
//   // c.accent == NopayAccent::warning, c.title == "Free test: 01:30 left", c.cta == "Keep this VPN"

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

// The card's state colour: it tints the card, its border and the icon circle.
enum class NopayAccent { normal, warning, failure, good };

toolkit::ui::Color nopayAccentColor(NopayAccent accent);

struct NopayCardContent {
  NopayAccent accent = NopayAccent::normal;
  std::optional<toolkit::ui::IconData> icon;
  // A spinner in the accent colour replaces the icon.
  bool busy = false;
  std::string title;
  std::optional<std::string> status;
  // The status line's colour; none: the accent's.
  std::optional<NopayAccent> statusColor;
  std::optional<std::string> detail;
  // The detail ends with a tappable link.
  bool detailLink = false;
  // The button's label; none: no button.
  std::optional<std::string> cta;
  // The link's text; none: "change_country_link".
  std::optional<std::string> linkLabel;

  friend bool operator==(const NopayCardContent&, const NopayCardContent&) = default;
};

// Flow B's or C's own content, else flow A's.
NopayCardContent nopayCardContent(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);
// Flow A's content, whatever the view's flow.
NopayCardContent nopayFlowACardContent(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);
// Flow B's or C's own content for the stage; none in flow A, without a B/C view, or where the
// flow has nothing of its own.
std::optional<NopayCardContent> nopayBcCardContent(const NopayHomeView& view,
                                                   const toolkit::l10n::Localizations& texts);

// The check categories the engine builds chips for, in order; the home-country check last,
// only when home-country sites go direct.
std::vector<NopayCheckCategory> nopayChipOrder(bool localDirect);

// The keep button's key: "tv_keep" on a TV for a user who is not signed in, else "cta_keep".
std::string nopayKeepLabel(const NopayHomeView& view);

}  // namespace korvel::app
