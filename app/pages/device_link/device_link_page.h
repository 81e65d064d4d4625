#pragma once

// DeviceLinkPage: where this signed-in device completes a device link (a login approval of
// another device, or a QR sign-in): it reads the link for its code and shows where the
// sign-in comes from (device, platform, place, IP address, time), then approve and deny, or,
// when the backend asks for number matching, one button per offered number. Signed out it
// offers the sign-in first. Closes with true when the link was approved, else false; closing
// it, or a decision the backend accepted, clears the pending code.
//
//   MyNavigator::pushToRight(context, "Device Link Page", DeviceLinkPage::create({.code = code}));

#include <string>

#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct DeviceLinkPageProps {
  toolkit::ui::KeyRef key;
  // Already normalised ("ABCD-EFGH").
  std::string code;
};

class DeviceLinkPage final
    : public toolkit::ui::PropsWidget<DeviceLinkPage, toolkit::ui::StatefulWidget, DeviceLinkPageProps> {
 public:
  static constexpr const char* kTitleKey = "device_link_title";
  static constexpr const char* kRouteName = "Device Link Page";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The time of a request in local time: today or yesterday with the clock time (24-hour
  // "HH:MM"), else "DD.MM, HH:MM".
  static std::string when(time::WallTime created, time::WallTime now, const time::UtcOffsetAt& offset,
                          const toolkit::l10n::Localizations& texts);
};

}  // namespace korvel::app
