#pragma once

// NopayStartMemory: keeps the start answer of the trial that connected last, and the mark of
// the end the user has seen, in the app's preferences, so that after a restart the route
// candidates, the user's country and the home-direct country are known again.
//
//   NopayStartMemory memory;
//   memory.save(start).ignore();                         // no host, no secret is written
//   std::optional<NopayStart> again = co_await memory.load(42);   // none for another trial
//
// Operations run one after another in call order; none fails (a failed read answers none, a
// failed write or removal is lost).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/models/replies/nopay_start.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

class NopayStartMemory {
 public:
  static constexpr std::string_view kStartKey = "nopay_start_last";
  static constexpr std::string_view kEndShownKey = "nopay_end_shown_last";
  // The longest stored start text read back.
  static constexpr std::size_t kMaxStoredBytes = 256 * 1024;
  // The longest end-shown mark taken.
  static constexpr std::size_t kMaxMarkBytes = 128;

  // The stored form: trial id, minutes, pair flag, the two countries and the candidates with
  // every host replaced by "-" and every port by 22.
  static json::Json toStored(const NopayStart& start);
  // The start answer rebuilt from the stored form for this trial, else none.
  static std::optional<NopayStart> fromStored(const json::Json& stored, std::int64_t trialId);

  toolkit::async::Future<void> save(NopayStart start);
  toolkit::async::Future<std::optional<NopayStart>> load(std::int64_t trialId);
  // Removes the start answer and the end-shown mark.
  toolkit::async::Future<void> clear();
  // Writes a non-empty mark; an empty one removes the key.
  toolkit::async::Future<void> saveEndShownFor(std::string mark);
  toolkit::async::Future<std::optional<std::string>> loadEndShownFor();

 private:
  std::shared_ptr<toolkit::async::SerialQueue> _queue = std::make_shared<toolkit::async::SerialQueue>();
};

}  // namespace korvel::app
