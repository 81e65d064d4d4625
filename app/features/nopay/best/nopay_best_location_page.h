#pragma once

// NopayBestLocationPage: the test drive's best-location page. It measures the test drive's
// locations (the location source's countries) with the bypass probe, shows one row per city
// by latency, and moves the test drive to the chosen one through the source's switch, within
// the test drive's switch limit. Its events go to the engine's event sink.
//
//   Task<bool> opening = NopayBestLocationPage::open(context, source, engine);
//   bool applied = co_await opening;      // the change-location page then closes too
//
// `open` creates the controller and the probes, pushes the page and disposes of them when
// the page is gone.

#include <memory>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/features/nopay/best/nopay_bypass_probe.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayBestLocationPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayLocationSource> source;
  std::shared_ptr<NopayEngine> engine;
  std::shared_ptr<BestLocationController> controller;
  std::shared_ptr<NopayBypassProbe> probe;
};

class NopayBestLocationPage final
    : public toolkit::ui::PropsWidget<NopayBestLocationPage, toolkit::ui::StatefulWidget, NopayBestLocationPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Best Location Page";
  // Source name of the latencies this page writes to the latency cache.
  static constexpr const char* kRttSource = "nopay_best";

  static constexpr const char* kFullSpeedKey = "nopay-best-full-speed";
  static constexpr const char* kStartKey = "nopay-best-start";
  static constexpr const char* kSwitchesKey = "nopay-best-switches";
  static constexpr const char* kCancelKey = "nopay-best-cancel";
  static constexpr const char* kCancelSpeedKey = "nopay-best-cancel-speed";
  static constexpr const char* kRetryKey = "nopay-best-retry";
  static constexpr const char* kLeadKey = "nopay-best-lead";
  static constexpr const char* kApplyKey = "nopay-best-apply";
  static constexpr const char* kRowKeyPrefix = "nopay-best-row-";

  // Runs the page; true when a new location was applied.
  static toolkit::async::Task<bool> open(toolkit::ui::BuildContext& context, std::shared_ptr<NopayLocationSource> source,
                                         std::shared_ptr<NopayEngine> engine);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
