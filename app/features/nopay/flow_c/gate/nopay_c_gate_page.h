#pragma once

// NopayCGatePage: flow C's gate between the two stages of a guest's test drive. When the
// first stage has run out it lists what the test drive has shown to work and asks the user
// to sign in (which unlocks the second stage), to keep the tested route, or to leave it for
// later. It records the gate's events and closes with the choice; the flow acts on it. The
// back action closes it with `later`, like its close button. It shows the engine's view as it
// was at its last build; it does not follow the engine.
//
//   std::optional<NopayGateChoice> c = co_await showNopayCGatePage(context, engine);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_choices.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayCGatePageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
};

class NopayCGatePage final
    : public toolkit::ui::PropsWidget<NopayCGatePage, toolkit::ui::StatefulWidget, NopayCGatePageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Gate Page";
  static constexpr const char* kKey = "nopay-c5";
  static constexpr const char* kLabelKey = "nopay-gate-label";
  static constexpr const char* kCheckedKey = "nopay-gate-checked";
  static constexpr const char* kTextKey = "nopay-gate-text";
  static constexpr const char* kGoogleKey = "nopay-gate-google";
  static constexpr const char* kEmailKey = "nopay-gate-email";
  static constexpr const char* kKeepKey = "nopay-gate-keep";
  static constexpr const char* kLaterKey = "nopay-gate-later";
  static constexpr const char* kTermsKey = "nopay-gate-terms";
  static constexpr const char* kPrivacyKey = "nopay-gate-privacy";
  static constexpr const char* kGoogleLogo = "assets/images/buttons/google.png";
  static constexpr double kKeepWidth = 300;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// What the gate says of the view.
struct NopayGateFacts {
  // The first stage's minutes.
  std::int64_t firstMinutes = 0;
  // The second stage's minutes.
  std::int64_t secondMinutes = 0;
  // What the test drive has shown to work: the passed and applied checks in the chips'
  // order, then the measured speed.
  std::vector<std::string> done;
};

NopayGateFacts nopayGateFacts(const toolkit::l10n::Localizations& texts, const NopayHomeView& view);

// Pushes the gate on a full-screen route named "Nopay Gate Page" and answers the choice it
// closed with (none when the route went without one, e.g. removed by its navigator).
toolkit::async::Future<std::optional<NopayGateChoice>> showNopayCGatePage(toolkit::ui::BuildContext& context,
                                                                          std::shared_ptr<NopayEngine> engine);

}  // namespace korvel::app
