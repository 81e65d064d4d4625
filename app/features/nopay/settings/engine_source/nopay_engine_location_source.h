#pragma once

// NopayEngineLocationSource: the location source of the change-location page in its test-drive
// mode, answered from the test drive's engine at every call (it keeps nothing of its own): the
// live engine's options as a guest catalogue, the option in use, the switches left and the
// wait before the next switch from the engine's view, the switch itself through the live
// engine (with the system-extension dialog when the new tunnel needed the extension), and the
// test drive's own best-location page and latency labels. Over the engine that
// stands for a switched-off test drive it offers nothing, and every apply answers false.
//
//   auto source = NopayEngineLocationSource::create({.engine = engine});
//   ChangeLocationPage::create({.nopaySource = source});
//   bool inUse = co_await source->applyAs(id, context, NpTarget::bestApply);
//
// All on the app's UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/switches/nopay_location_option.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/services/locations/location_rtt_cache.h"

namespace korvel::app {

struct NopayEngineLocationSourceArgs {
  // The live engine or the engine of a switched-off test drive; null: a switched-off one.
  std::shared_ptr<NopayEngine> engine;
  // Times the UI events' open sheets; null: the system's wall clock.
  const time::Clock* clock = nullptr;
};

class NopayEngineLocationSource final : public NopayLocationSource,
                                        public std::enable_shared_from_this<NopayEngineLocationSource> {
 public:
  static std::shared_ptr<NopayEngineLocationSource> create(NopayEngineLocationSourceArgs args);
  explicit NopayEngineLocationSource(NopayEngineLocationSourceArgs args);

  // The live engine's options; none for the engine of a switched-off test drive.
  std::vector<NopayLocationOption> options() const;
  std::optional<NopayLocationOption> option(const std::string& id) const;
  // Switches are unlimited or some are left.
  bool canSwitch() const;
  // "switch_wait" with n the seconds to wait; none while no wait runs.
  std::optional<std::string> waitMessage(const toolkit::l10n::Localizations& texts) const;
  // The best cached latency of the test drive's locations in the city (the whole country when
  // the city is null); none when none of them has a fresh one.
  std::optional<LocationRtt> rttFor(const VpnCountry& country, const VpnCity* city) const;
  // Records the tap as `tap`, then switches to the option unless it is in use already; true
  // when it is in use afterwards.
  toolkit::async::Task<bool> applyAs(std::string optionId, toolkit::ui::BuildContext& context, NpTarget tap) override;

  std::vector<VpnCountry> countries() const override;
  std::optional<std::string> currentId() const override;
  bool canFindBest() const override;
  // Through the switches left: none when unlimited, else "switches_none", "switches_one" or
  // "switches_many" with n.
  std::optional<std::string> hint(const toolkit::l10n::Localizations& texts) const override;
  // applyAs with the change-location page's tap.
  toolkit::async::Task<bool> apply(std::string optionId, toolkit::ui::BuildContext& context) override;
  // The wait message when a wait runs, else "apply_failed".
  std::string failureMessage(const toolkit::l10n::Localizations& texts) const override;
  toolkit::async::Task<bool> openBestLocation(toolkit::ui::BuildContext& context) override;
  toolkit::ui::WidgetPtr latencyLabel(const VpnCountry& country, const VpnCity* city) const override;
  LocationProbeFactory probeFactory() const override;

  const std::shared_ptr<NopayEngine>& engine() const { return _engine; }

 private:
  using Self = std::shared_ptr<NopayEngineLocationSource>;
  static toolkit::async::Task<bool> applyTask(Self self, std::string optionId, std::weak_ptr<toolkit::ui::Element> page,
                                              NpTarget tap);
  NopayHomeView _view() const;
  NopayUiEvents _events() const;

  std::shared_ptr<NopayEngine> _engine;
  const time::Clock* _clock;
};

}  // namespace korvel::app
