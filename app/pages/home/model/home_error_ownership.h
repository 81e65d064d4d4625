#pragma once

// Who may show or clear the home error notice. A services fetch may only touch the notice
// while the notice is still the one its caller saw: a newer notice, or one raised by
// something else meanwhile, stays.
//
//   HomeErrorSnapshot seen = HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq);
//   ErrorOwnershipCheck owns = [this, seen] { return seen == HomeErrorSnapshot::of(...now...); };

#include <functional>
#include <optional>
#include <string>

#include "app/pages/home/model/home_error_origin.h"

namespace korvel::app {

// Asked after a wait: does the caller still own the home error it saw when it began?
using ErrorOwnershipCheck = std::function<bool()>;

// The home error as one moment saw it: its text, its sequence number and the account its
// origin was captured for.
struct HomeErrorSnapshot {
  std::optional<std::string> text;
  int seq = 0;
  bool hasOrigin = false;
  int originAccountRevision = 0;
  std::string originOwner;

  static HomeErrorSnapshot of(const std::optional<std::string>& text, const std::optional<HomeErrorOrigin>& origin,
                              int seq) {
    HomeErrorSnapshot s{.text = text, .seq = seq, .hasOrigin = origin.has_value()};
    if (origin) {
      s.originAccountRevision = origin->notice.accountRevision;
      s.originOwner = origin->notice.accountOwner;
    }
    return s;
  }
  bool operator==(const HomeErrorSnapshot&) const = default;
};

}  // namespace korvel::app
