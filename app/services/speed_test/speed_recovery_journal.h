#pragma once

// SpeedRecoveryJournal: makes every speed-test lease recoverable. Before a lease is asked
// for, a recovery record with a fresh random key is written into secure storage (and read
// back); the record goes only once the backend confirmed the release. A record left behind
// by a crash, a lost answer or a refused release is given back through the recoverable
// release, with the same key, before the next lease is asked for — so a run that was
// stopped in the middle of a speed test frees its lease at the next reservation.
//
//   SpeedRecoveryJournal journal(ops);
//   json::Json lease = co_await journal.reserve(deviceId, owner, leaseCall, "de-fra");
//   co_await journal.release(lease["id"], owner, releaseCall, lease["token"]);
//
// In memory it keeps the known grant (id, token, recovery id and owner binding of the last
// lease not yet released); in storage at most one record {"v": 1, "owner_binding",
// "device_id", "region", "recovery_key", "recovery_not_after", "recovery_id"}; the backend
// sees the wire record {"device_id", "region", "recovery_id", "recovery_key",
// "recovery_not_after"}. Operations run one at a time in call order; the owner's guard is
// tested between all steps. Every failure is a SpeedRecoveryFailure.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/services/speed_test/speed_recovery_owner.h"
#include "lib/crypto/random_source.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Sends a reserve body and answers the backend's reply.
using SpeedLeaseCall = std::function<toolkit::async::Future<json::Json>(json::Json body)>;
// Sends a release and answers the backend's reply.
using SpeedReleaseCall = std::function<toolkit::async::Future<json::Json>()>;

struct SpeedRecoveryJournalOps {
  // The stored record's text, none when there is none.
  std::function<toolkit::async::Future<std::optional<std::string>>()> read;
  std::function<toolkit::async::Future<void>(std::string text)> write;
  std::function<toolkit::async::Future<void>()> remove;
  // The recovery deadline in seconds since 1970 UTC; throws SpeedRecoveryFailure.
  std::function<std::int64_t()> deadline;
  // The recoverable release of a wire record for an owner.
  std::function<toolkit::async::Future<json::Json>(json::Json wire, SpeedRecoveryOwner owner)> recover;
  // Completes once the server clock can be read, for an owner.
  std::function<toolkit::async::Future<void>(SpeedRecoveryOwner owner)> freshClock;
  // Null: the operating system's.
  crypto::RandomSource* random = nullptr;
};

class SpeedRecoveryJournal {
 public:
  // The secure storage entry of the record.
  static constexpr const char* kStorageKey = "korvel_speed_recovery_v1";
  // The longest stored record text read back.
  static constexpr std::size_t kMaxRecordBytes = 4096;

  explicit SpeedRecoveryJournal(SpeedRecoveryJournalOps ops) : _ops(std::move(ops)) {}

  // The lease answer (a copy of the object the lease call answered). `previous` holds the
  // "id" and "token" of the lease to be replaced, sent along with the wire record.
  toolkit::async::Future<json::Json> reserve(std::string deviceId, SpeedRecoveryOwner owner, SpeedLeaseCall lease,
                                             std::string region, std::optional<json::Json> previous = std::nullopt);
  // Completes once the backend confirmed the release and the record is gone.
  toolkit::async::Future<void> release(std::string id, SpeedRecoveryOwner owner, SpeedReleaseCall call,
                                       std::string token);

  // A JSON object whose "released" is true.
  static bool validReceipt(const json::Json& reply);
  // The proof id of a record's fields, 64 lower-case hexadecimal digits.
  static std::string proofId(const std::string& deviceId, const std::string& region, std::int64_t notAfter,
                             const std::string& recoveryKey);
  // Whether a lease of this run is still out.
  bool holdsGrant() const { return _known.has_value(); }

 private:
  struct Record {
    std::string ownerBinding;
    std::string deviceId;
    std::string region;
    std::string recoveryKey;
    std::int64_t notAfter = 0;
    std::string recoveryId;
  };
  struct KnownGrant {
    std::string id;
    std::string token;
    std::string recoveryId;
    std::string ownerBinding;
  };

  toolkit::async::Task<json::Json> _reserve(std::string deviceId, SpeedRecoveryOwner owner, SpeedLeaseCall lease,
                                            std::string region, std::optional<json::Json> previous);
  toolkit::async::Task<void> _release(std::string id, SpeedRecoveryOwner owner, SpeedReleaseCall call,
                                      std::string token);
  toolkit::async::Task<void> _recoverPending(SpeedRecoveryOwner owner, std::string deviceId);
  toolkit::async::Task<std::optional<Record>> _pending();
  toolkit::async::Task<void> _clear(Record released, SpeedRecoveryOwner owner);

  static json::Json _wire(const Record& record);
  static json::Json _stored(const Record& record);
  static std::optional<Record> _recordOf(const json::Json& value);

  SpeedRecoveryJournalOps _ops;
  std::optional<KnownGrant> _known;
  toolkit::async::SerialQueue _serial;
};

}  // namespace korvel::app
