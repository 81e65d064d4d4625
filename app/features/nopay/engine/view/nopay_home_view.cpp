/*
 * Gives the test drive's enums their text forms and answers the questions screens ask of a
 * finished NopayHomeView. The names and error codes are plain string mappings. The chip methods
 * work their answers out from the chips vector on every call and store nothing.
 */
#include "app/features/nopay/engine/view/nopay_home_view.h"

#include <algorithm>

namespace korvel::app {

std::string_view nameOf(NopayHomeStage stage) {
  switch (stage) {
    case NopayHomeStage::hidden: return "hidden";
    case NopayHomeStage::offer: return "offer";
    case NopayHomeStage::picking: return "picking";
    case NopayHomeStage::running: return "running";
    case NopayHomeStage::vpnOff: return "vpnOff";
    case NopayHomeStage::failed: return "failed";
    case NopayHomeStage::offline: return "offline";
    case NopayHomeStage::apiDown: return "apiDown";
    case NopayHomeStage::returnWindow: return "returnWindow";
  }
  // Reached only by a value outside the enumerators; without a default case a compiler can warn
  // about an unnamed stage.
  return "hidden";
}

std::string_view nameOf(NopayTunnelLook look) {
  switch (look) {
    case NopayTunnelLook::idle: return "idle";
    case NopayTunnelLook::connecting: return "connecting";
    case NopayTunnelLook::connected: return "connected";
    case NopayTunnelLook::disconnecting: return "disconnecting";
  }
  return "idle";
}

std::string_view wireName(NopaySysextIssue issue) {
  return issue == NopaySysextIssue::approval ? "sysext_approval" : "sysext_location";
}

// Both spellings of a code give the same issue, so wireName's output maps back to its issue; the
// match is case-sensitive.
std::optional<NopaySysextIssue> nopaySysextIssueFor(std::optional<std::string_view> errorCode) {
  if (!errorCode) return std::nullopt;
  if (*errorCode == "sysext_approval" || *errorCode == "SYSTEM_EXTENSION_APPROVAL_REQUIRED") {
    return NopaySysextIssue::approval;
  }
  if (*errorCode == "sysext_location" || *errorCode == "SYSTEM_EXTENSION_APP_LOCATION") {
    return NopaySysextIssue::location;
  }
  return std::nullopt;
}

const NopayHomeView& NopayHomeView::hidden() {
  static const NopayHomeView view;
  return view;
}

// An engaged entry is not enough: a pair return window without an entry stores an empty place,
// which has no name to show.
bool NopayHomeView::isPair() const { return entry && (!entry->countryName.empty() || !entry->cityName.empty()); }

std::optional<NopayChip> NopayHomeView::firstFailed() const {
  for (const NopayChip& chip : chips) {
    if (chip.state == NopayChipState::failed) return chip;
  }
  return std::nullopt;
}

int NopayHomeView::chipsOk() const {
  return static_cast<int>(std::count_if(chips.begin(), chips.end(), [](const NopayChip& c) {
    return c.state == NopayChipState::ok || c.state == NopayChipState::applied;
  }));
}

// Failed and unverified chips count too: ok, applied, failed, unverified and pending give
// chipsDone 4 but chipsOk 2.
int NopayHomeView::chipsDone() const {
  return static_cast<int>(
      std::count_if(chips.begin(), chips.end(), [](const NopayChip& c) { return c.state != NopayChipState::pending; }));
}

}  // namespace korvel::app
