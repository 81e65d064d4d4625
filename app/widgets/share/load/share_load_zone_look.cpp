/*
 * Maps a zone to its colour and translation keys, so the share-load views agree on them. The
 * switches name each zone without a default, which lets a compiler warn when a zone is added; the
 * returns after them cover values outside the enum.
 */
#include "app/widgets/share/load/share_load_zone_look.h"

namespace korvel::app {

toolkit::ui::Color shareLoadZoneColor(ShareLoadZone zone) {
  switch (zone) {
    case ShareLoadZone::green: return ShareLoadColors::green;
    case ShareLoadZone::yellow: return ShareLoadColors::yellow;
    case ShareLoadZone::red: return ShareLoadColors::red;
  }
  return ShareLoadColors::unmeasured;
}

toolkit::ui::Color shareLoadColor(const ShareLoadFigures& load) {
  // The flag is checked first because an unmeasured load still has a zone: nowPct 0 with the
  // default thresholds would be green.
  return load.measured ? shareLoadZoneColor(load.zone()) : ShareLoadColors::unmeasured;
}

const char* shareLoadZoneLabelKey(ShareLoadZone zone) {
  switch (zone) {
    case ShareLoadZone::green: return "share_load_zone_green";
    case ShareLoadZone::yellow: return "share_load_zone_yellow";
    case ShareLoadZone::red: return "share_load_zone_red";
  }
  return "share_load_zone_green";
}

const char* shareLoadAdviceKey(ShareLoadZone zone) {
  switch (zone) {
    case ShareLoadZone::green: return "share_load_advice_green";
    case ShareLoadZone::yellow: return "share_load_advice_yellow";
    case ShareLoadZone::red: return "share_load_advice_red";
  }
  return "share_load_advice_green";
}

}  // namespace korvel::app
