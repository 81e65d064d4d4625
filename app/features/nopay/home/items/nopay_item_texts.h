#pragma once

// What the home page's test-drive items say, chosen from the engine's view apart from the
// widgets so the choices are plain: the card's title and action by stage, the trial row's
// lines. Keys are translation keys; arguments fill them.
//
//   NopayCardTexts t = nopayCardTexts(view);   // running: "nopay.home.running_title" {time: "04:05"}

#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

struct NopayCardTexts {
  std::string titleKey;
  toolkit::l10n::Args titleArgs;
  // The call to action's key; none where the card has no action.
  std::optional<std::string> actionKey;
  // The card names the tested place and lets it be changed.
  bool showsPlace = false;
};

NopayCardTexts nopayCardTexts(const NopayHomeView& view);

// The trial location row: the exit country, its city, the pair's entry city, the end time.
struct NopayTrialRowTexts {
  std::string title;
  std::optional<std::string> city;
  std::optional<std::string> entryCity;
  // Lower-case two-letter code for the flag.
  std::optional<std::string> flag;
  // "HH:MM" of the end in local time.
  std::optional<std::string> until;

  friend bool operator==(const NopayTrialRowTexts&, const NopayTrialRowTexts&) = default;
};

NopayTrialRowTexts nopayTrialRowTexts(const NopayHomeView& view, const time::UtcOffsetAt& offset);
NopayTrialRowTexts nopayTrialRowTexts(const NopayHomeView& view);

}  // namespace korvel::app
