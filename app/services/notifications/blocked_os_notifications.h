#pragma once

// BlockedOsNotifications: the blocked-site notice start that goes with one Draxo start. A
// start prepares one, hands its configuration to the runner with the connect, tells it
// when the tunnel is up, and retires it when the start fails or the tunnel stops.
//
//   BlockedOsStartPtr notice = BlockedOsNotifications::prepare(scope, current, envelope, id);
//   if (notice) args["block_notice_configuration"] = notice->configuration();
//   BlockedOsNotifications::didReady(notice);   // the tunnel is up
//   BlockedOsNotifications::retire(notice);     // once; later calls do nothing
//
// A notice can be kept only for an account with an authorisation binding for blocked-site
// reminders. This build keeps no such binding, so prepare answers none and every start goes
// without a notice; the runner then sends no block-notice requests for it.

#include <functional>
#include <memory>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class BlockedOsStart {
 public:
  explicit BlockedOsStart(toolkit::channels::EncodableMap configuration) : _configuration(std::move(configuration)) {}

  // What the runner receives as "block_notice_configuration".
  const toolkit::channels::EncodableMap& configuration() const { return _configuration; }
  bool handedToRunner() const { return _handedToRunner; }
  bool ready() const { return _ready; }
  bool retired() const { return _retired; }

  void markHandedToRunner() { _handedToRunner = true; }

 private:
  friend class BlockedOsNotifications;
  toolkit::channels::EncodableMap _configuration;
  bool _handedToRunner = false;
  bool _ready = false;
  bool _retired = false;
};
using BlockedOsStartPtr = std::shared_ptr<BlockedOsStart>;

class BlockedOsNotifications {
 public:
  // The notice start of a Draxo start, or none when no notice can be kept for it.
  static BlockedOsStartPtr prepare(const AccountRequestScope& scope, std::function<bool()> current,
                                   const std::string& envelopeText, const std::string& serviceId);
  // Retires the notice start once; none and a retired start are left alone.
  static void retire(const BlockedOsStartPtr& start);
  // The tunnel of the notice start is up.
  static void didReady(const BlockedOsStartPtr& start);
};

}  // namespace korvel::app
