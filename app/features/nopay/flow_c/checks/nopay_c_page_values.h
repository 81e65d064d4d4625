#pragma once

// What flow C's checks page derives from the home view on every build: the ladder stage and
// the minutes of both stages, the time left, whether the first stage is about to end for a
// guest (soon) and whether a guest can still get more time (more); the ladder's bars for a
// width; and a check's time as the page writes it.
//
//   NopayCPageValues v = NopayCPageValues::of(engine->view());
//   if (v.soon) showStrip(v.m2);
//   NopayCLadderShape bars = NopayCLadderShape::of(v, 360);   // fills and widths of the three bars
//   nopayCSeconds(texts, 1250);                                // "sec" with s "1.3"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct NopayCPageValues {
  // The soon strip shows from this many seconds left.
  static constexpr std::int64_t kSoonSeconds = 60;

  // The ladder stage; 1 without the flow B/C view.
  int stage = 1;
  // The ladder's stage seconds, when the flow B/C view has them.
  std::optional<std::int64_t> stageSeconds;
  // First-stage minutes (the flow B/C view's, else the view's default test minutes) and
  // second-stage minutes (the flow B/C view's, else 25).
  std::int64_t m1 = 10;
  std::int64_t m2 = 25;
  // Seconds left; 0 when unknown.
  std::int64_t remaining = 0;
  // A guest's first stage runs with a minute or less left.
  bool soon = false;
  // A guest in the first stage: signing in gives more time.
  bool more = false;

  static NopayCPageValues of(const NopayHomeView& view);

  friend bool operator==(const NopayCPageValues&, const NopayCPageValues&) = default;
};

// The ladder's three bars (first stage, second stage, paid use) for an available width.
struct NopayCLadderShape {
  static constexpr double kGap = 6;
  // Paid use takes this share of the room the gaps leave.
  static constexpr double kPaidShare = 0.15;

  // How much of the current stage's seconds are used, 0 to 1; 0 without stage seconds.
  double progress = 0;
  std::array<double, 3> fills{};
  std::array<double, 3> widths{};

  static NopayCLadderShape of(const NopayCPageValues& values, double width);
};

// A check's time: "sec" (nopay.a2c.) with s the seconds to one decimal, rounded to the
// nearest tenth, and the language's decimal point ("decimal_point", nopay.a.).
std::string nopayCSeconds(const toolkit::l10n::Localizations& texts, std::int64_t ms);

}  // namespace korvel::app
