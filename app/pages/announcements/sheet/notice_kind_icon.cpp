/*
 * Maps an announcement's kind to a glyph by plain string comparison, with one fallback.
 */
#include "app/pages/announcements/sheet/notice_kind_icon.h"

namespace korvel::app {

namespace {

// Glyphs of the icon font.
const toolkit::ui::IconData kCampaign{0xef49};
const toolkit::ui::IconData kRocketLaunch{0xeb9b};
const toolkit::ui::IconData kBuild{0xe869};
const toolkit::ui::IconData kLocalOffer{0xe54e};
const toolkit::ui::IconData kAlarm{0xe855};

}  // namespace

// The match is exact and case-sensitive, so "Release" or an empty kind falls through to kCampaign,
// as "news" does.
toolkit::ui::IconData noticeKindIcon(std::string_view kind) {
  if (kind == "release") return kRocketLaunch;
  if (kind == "maintenance") return kBuild;
  if (kind == "promo") return kLocalOffer;
  if (kind == "reminder") return kAlarm;
  return kCampaign;
}

}  // namespace korvel::app
