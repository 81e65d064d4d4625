#include "app/services/update/update_available_banner.h"

namespace korvel::app {

toolkit::async::ValueNotifier<bool>& UpdateAvailableBanner::serverEnabled() {
  static auto* enabled = new toolkit::async::ValueNotifier<bool>(true);
  return *enabled;
}

}  // namespace korvel::app
