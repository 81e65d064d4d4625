#pragma once

// NopayLocationSource: the running free test drive's locations as the change-location page
// uses them in its test-drive mode: the options grouped into catalogue countries, the option
// in use, whether the best-location search can run, the switches-left hint, and the switch
// of the test drive's exit.
//
//   ChangeLocationPage::create({.nopaySource = source});
//   std::optional<std::string> exit = source->exitOf(country, city);
//   bool switched = co_await source->apply(*exit, context);
//
// NopayEngineLocationSource (settings/engine_source/) answers it from the test drive's engine;
// locate and exitOf are the same for every source.

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/models/location_pair.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class NopayLocationSource {
 public:
  virtual ~NopayLocationSource() = default;

  // The options grouped by country code (upper case, first-seen order) as catalogue
  // countries whose packages are the options.
  virtual std::vector<VpnCountry> countries() const = 0;
  // The id of the option in use; none when none is.
  virtual std::optional<std::string> currentId() const = 0;
  // The test drive's location can be switched and some option can be measured.
  virtual bool canFindBest() const = 0;
  // The switches-left hint of the running test drive; none while the engine is off or the
  // hint is hidden.
  virtual std::optional<std::string> hint(const toolkit::l10n::Localizations& texts) const = 0;
  // Records the tap; true at once when the option is in use already, otherwise switches the
  // test drive to it and answers whether that worked.
  virtual toolkit::async::Task<bool> apply(std::string optionId, toolkit::ui::BuildContext& context) = 0;
  // apply with the tap recorded as `tap` (the best-location page's own); the base records
  // the tap as apply does.
  virtual toolkit::async::Task<bool> applyAs(std::string optionId, toolkit::ui::BuildContext& context, NpTarget tap);
  // The text of a failed switch: the wait message when a switch must wait, else the
  // apply-failed text.
  virtual std::string failureMessage(const toolkit::l10n::Localizations& texts) const = 0;
  // The test drive's own best-location page over its countries; answers whether a location
  // was applied.
  virtual toolkit::async::Task<bool> openBestLocation(toolkit::ui::BuildContext& context) = 0;
  // The latency label of a test-drive location for a picker row (city null for a country
  // row); nullptr: none.
  virtual toolkit::ui::WidgetPtr latencyLabel(const VpnCountry& country, const VpnCity* city) const = 0;
  // The probes the picker keeps the test drive's latencies fresh with (measured around the
  // tunnel while the bypass works); empty: nothing is refreshed.
  virtual LocationProbeFactory probeFactory() const = 0;

  // The first city (with its country) that carries a package with the id; none when none
  // does or the id is none.
  static std::optional<LocationPair> locate(const std::vector<VpnCountry>& countries,
                                            const std::optional<std::string>& optionId);
  // The option in use when the city carries it; else the city's default package's id; else
  // the country's default package's id; else none.
  std::optional<std::string> exitOf(const std::optional<VpnCountry>& country, const std::optional<VpnCity>& city) const;
};

}  // namespace korvel::app
