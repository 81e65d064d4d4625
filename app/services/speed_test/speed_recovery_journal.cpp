/*
 * Ties each lease to a stored record that outlives the process. The public reserve and release
 * queue whole operations on _serial, so two of them never interleave over the record or _known.
 * _reserve first settles a leftover record through _recoverPending, then writes a new one, reads
 * it back, sends its wire form and sets _known from the answer. _release matches the caller's
 * lease against _known and the record, sends the call and lets _clear empty storage before _known.
 * A reservation that fails after sending leaves its record for the next one to settle.
 */
#include "app/services/speed_test/speed_recovery_journal.h"

#include <exception>
#include <utility>

#include "app/services/api/speed_recovery_failure.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace json = korvel::json;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The label of the first version of the recovery request; the backend computes the same
// proof over the same text.
constexpr std::string_view kProofLabel = "korvel-speed-recovery-request-v1";

[[noreturn]] void fail(const char* code) { throw SpeedRecoveryFailure(code); }

// Takes 2 to 25 characters, a lower-case letter first and then lower-case letters, digits or
// hyphens: "de-fra" passes, "1de" and "DE-fra" do not. A region can therefore hold no newline,
// which proofId uses as its separator.
bool isRegion(std::string_view region) {
  if (region.size() < 2 || region.size() > 25) return false;
  if (region[0] < 'a' || region[0] > 'z') return false;
  for (char c : region.substr(1)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool hexText(const json::Json& value, std::size_t digits) {
  return value.is_string() && crypto::isLowerHex(value.get_ref<const std::string&>(), digits);
}

// A missing key reads as one shared null value, so the type checks of the callers refuse it just
// as they refuse a value of the wrong type. The reference points into the object and must not
// outlive it.
const json::Json& member(const json::Json& object, const char* key) {
  static const json::Json absent;
  auto it = object.find(key);
  return it == object.end() ? absent : *it;
}

// Text that is not valid UTF-8 is refused and not repaired, since a repaired record would no
// longer match its own proof.
std::string compact(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::RefuseInvalid);
  if (!text) fail("journal_unavailable");
  return std::move(text).value();
}

}  // namespace

// The type is tested before the value, so {"released": "yes"} or {"released": 1} is no
// confirmation and get<bool> never meets another type.
bool SpeedRecoveryJournal::validReceipt(const json::Json& reply) {
  if (!reply.is_object()) return false;
  const json::Json& released = member(reply, "released");
  return released.is_boolean() && released.get<bool>();
}

// Hashes five lines joined by '\n' with none at the end: label, device id, region, deadline in
// decimal, key. Order, separators and number format are all part of the proof; changing one makes
// stored records fail _recordOf and breaks the match with the backend.
std::string SpeedRecoveryJournal::proofId(const std::string& deviceId, const std::string& region, std::int64_t notAfter,
                                          const std::string& recoveryKey) {
  std::string text(kProofLabel);
  text += '\n';
  text += deviceId;
  text += '\n';
  text += region;
  text += '\n';
  text += std::to_string(notAfter);
  text += '\n';
  text += recoveryKey;
  return crypto::sha256Hex(crypto::asBytes(text));
}

// Serves both the reservation and the later recovery, so the backend gets the same five fields
// each time. The owner binding is left out and stays on the device.
json::Json SpeedRecoveryJournal::_wire(const Record& r) {
  return json::Json{{"device_id", r.deviceId},
                    {"region", r.region},
                    {"recovery_id", r.recoveryId},
                    {"recovery_key", r.recoveryKey},
                    {"recovery_not_after", r.notAfter}};
}

// _recordOf reads exactly these keys back; a key renamed on one side alone turns stored records
// into "journal_unavailable".
json::Json SpeedRecoveryJournal::_stored(const Record& r) {
  return json::Json{{"v", 1},
                    {"owner_binding", r.ownerBinding},
                    {"device_id", r.deviceId},
                    {"region", r.region},
                    {"recovery_key", r.recoveryKey},
                    {"recovery_not_after", r.notAfter},
                    {"recovery_id", r.recoveryId}};
}

// Types and formats are checked before anything is extracted, so get cannot throw on a damaged
// record. None means unusable, which _pending turns into a failure.
std::optional<SpeedRecoveryJournal::Record> SpeedRecoveryJournal::_recordOf(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const json::Json& v = member(value, "v");
  if (!v.is_number_integer() || v.get<std::int64_t>() != 1) return std::nullopt;
  const json::Json& binding = member(value, "owner_binding");
  const json::Json& device = member(value, "device_id");
  const json::Json& region = member(value, "region");
  const json::Json& key = member(value, "recovery_key");
  const json::Json& notAfter = member(value, "recovery_not_after");
  const json::Json& id = member(value, "recovery_id");
  if (!binding.is_string() || !hexText(device, 32) || !region.is_string() ||
      !isRegion(region.get_ref<const std::string&>()) || !hexText(key, 64) || !notAfter.is_number_integer() ||
      !id.is_string()) {
    return std::nullopt;
  }
  Record r{binding.get<std::string>(), device.get<std::string>(), region.get<std::string>(), key.get<std::string>(),
           notAfter.get<std::int64_t>(), id.get<std::string>()};
  if (r.notAfter <= 0) return std::nullopt;
  // Recomputing the proof ties the fields together: a record whose deadline went from 1800000120
  // to 1800000121 is well formed but no longer matches its id.
  if (r.recoveryId != proofId(r.deviceId, r.region, r.notAfter, r.recoveryKey)) return std::nullopt;
  return r;
}

Future<json::Json> SpeedRecoveryJournal::reserve(std::string deviceId, SpeedRecoveryOwner owner, SpeedLeaseCall lease,
                                                 std::string region, std::optional<json::Json> previous) {
  // The arguments are moved into the queued step because it may run after the caller's own have
  // gone. It works through this, so the journal must be alive when the step runs.
  return _serial.add([this, deviceId = std::move(deviceId), owner = std::move(owner), lease = std::move(lease),
                      region = std::move(region), previous = std::move(previous)]() mutable {
    return _reserve(std::move(deviceId), std::move(owner), std::move(lease), std::move(region), std::move(previous));
  });
}

Future<void> SpeedRecoveryJournal::release(std::string id, SpeedRecoveryOwner owner, SpeedReleaseCall call,
                                           std::string token) {
  return _serial.add([this, id = std::move(id), owner = std::move(owner), call = std::move(call),
                      token = std::move(token)]() mutable {
    return _release(std::move(id), std::move(owner), std::move(call), std::move(token));
  });
}

Task<json::Json> SpeedRecoveryJournal::_reserve(std::string deviceId, SpeedRecoveryOwner owner, SpeedLeaseCall lease,
                                                std::string region, std::optional<json::Json> previous) {
  owner.requireCurrent();
  if (!crypto::isLowerHex(deviceId, 32) || !isRegion(region)) fail("invalid_request");
  if (previous) {
    if (!previous->is_object() || !hexText(member(*previous, "id"), 32) || !hexText(member(*previous, "token"), 64)) {
      fail("invalid_request");
    }
  }
  // Storage has room for one record, so an older one has to be settled before the write below;
  // overwriting it would lose the only key that can give its lease back.
  co_await _recoverPending(owner, deviceId);
  owner.requireCurrent();
  {
    // The clock is refreshed before the deadline is computed, and the owner is tested again after
    // the wait because the account may have changed meanwhile.
    Future<void> clock = _ops.freshClock ? _ops.freshClock(owner) : toolkit::async::makeReadyFuture();
    co_await clock;
  }
  owner.requireCurrent();

  crypto::RandomSource& random = _ops.random ? *_ops.random : crypto::defaultRandomSource();
  Record record;
  record.ownerBinding = owner.ownerBinding;
  record.deviceId = deviceId;
  record.region = region;
  // Each reservation draws 32 new random bytes, 64 hexadecimal digits, so its recovery id differs
  // from that of earlier records even for the same device and region.
  record.recoveryKey = crypto::hexEncode(random.bytes(32));
  if (!_ops.deadline) fail("clock_unavailable");
  record.notAfter = _ops.deadline();
  record.recoveryId = proofId(record.deviceId, record.region, record.notAfter, record.recoveryKey);

  // The exact text is kept, as the read-back below compares it character by character.
  const std::string text = compact(_stored(record));
  bool kept = false;
  try {
    if (!_ops.write || !_ops.read) fail("journal_unavailable");
    Future<void> written = _ops.write(text);
    co_await written;
    kept = true;
  } catch (const SpeedRecoveryFailure&) {
    // A failure that already carries a code passes through unchanged; any other exception from
    // storage becomes "journal_unavailable".
    throw;
  } catch (...) {
  }
  if (!kept) fail("journal_unavailable");
  owner.requireCurrent();
  // Storage that lost or altered the text without reporting an error is caught here, while the
  // backend has not yet been asked for a lease.
  std::optional<std::string> back;
  bool readable = false;
  try {
    Future<std::optional<std::string>> reading = _ops.read();
    back = co_await reading;
    readable = true;
  } catch (...) {
  }
  if (!readable || back != text) fail("journal_unavailable");
  owner.requireCurrent();

  json::Json body = _wire(record);
  if (previous) {
    body["id"] = member(*previous, "id");
    body["token"] = member(*previous, "token");
  }
  // From this call on the backend may hold a lease. If the call throws, the owner changes or the
  // reply is refused, the record stays and _known stays empty, so the next reservation goes
  // through recovery.
  Future<json::Json> sent = lease(std::move(body));
  json::Json reply = co_await sent;
  owner.requireCurrent();

  // A reply that is an array also gets this far; the lookup then finds no key and the object test
  // below refuses it.
  const json::Json& supported = member(reply, "recovery_supported");
  if (!reply.is_object() || !supported.is_boolean() || !supported.get<bool>() || !hexText(member(reply, "id"), 32) ||
      !hexText(member(reply, "token"), 64)) {
    // The record stays: the next reservation gives back whatever the backend may hold.
    fail("recovery_unavailable");
  }
  // Set only from a checked reply. While it is set, further reservations are refused until the
  // release has gone through.
  _known = KnownGrant{member(reply, "id").get<std::string>(), member(reply, "token").get<std::string>(),
                      record.recoveryId, record.ownerBinding};
  co_return reply;
}

Task<void> SpeedRecoveryJournal::_recoverPending(SpeedRecoveryOwner owner, std::string deviceId) {
  owner.requireCurrent();
  // A lease handed out by this journal is still in use, so it has to come back through release;
  // recovering it here would pull it away from its user.
  if (_known) fail("release_pending");
  std::optional<Record> record = co_await _pending();
  owner.requireCurrent();
  if (!record) co_return;
  // The record of another account or device is left as it is: the reservation fails and neither
  // the backend nor storage is changed.
  if (record->ownerBinding != owner.ownerBinding || record->deviceId != deviceId) fail("release_pending");
  if (!_ops.recover) fail("release_pending");
  Future<json::Json> recovered = _ops.recover(_wire(*record), owner);
  const json::Json reply = co_await recovered;
  owner.requireCurrent();
  if (!validReceipt(reply)) fail("release_pending");
  co_await _clear(*record, owner);
}

Task<void> SpeedRecoveryJournal::_release(std::string id, SpeedRecoveryOwner owner, SpeedReleaseCall call,
                                          std::string token) {
  owner.requireCurrent();
  // With no known grant this test passes; the next one then still refuses if a record exists.
  // Without grant and record the call is sent all the same.
  if (_known && (_known->ownerBinding != owner.ownerBinding || _known->id != id || _known->token != token)) {
    fail("release_pending");
  }
  std::optional<Record> record = co_await _pending();
  owner.requireCurrent();
  // The record must belong to the very lease being released, or _clear would delete the key of
  // another one.
  if (record && (record->ownerBinding != owner.ownerBinding || !_known || record->recoveryId != _known->recoveryId)) {
    fail("release_pending");
  }
  Future<json::Json> sent = call();
  const json::Json reply = co_await sent;
  owner.requireCurrent();
  // An unconfirmed release keeps both _known and the record, so the same release can be called
  // again.
  if (!validReceipt(reply)) fail("release_pending");
  if (record) {
    co_await _clear(*record, owner);
  } else {
    _known.reset();
  }
}

// Tells an empty store from a broken one: no text gives none, while a failed read, a text over the
// size limit or a malformed record throws. Taking a damaged record for none would let _reserve
// overwrite it.
Task<std::optional<SpeedRecoveryJournal::Record>> SpeedRecoveryJournal::_pending() {
  std::optional<std::string> text;
  bool readable = false;
  try {
    if (_ops.read) {
      Future<std::optional<std::string>> reading = _ops.read();
      text = co_await reading;
      readable = true;
    }
  } catch (...) {
  }
  if (!readable) fail("journal_unavailable");
  if (!text) co_return std::nullopt;
  const std::optional<json::Json> value = json::readBounded(*text, kMaxRecordBytes);
  std::optional<Record> record = value ? _recordOf(*value) : std::nullopt;
  if (!record) fail("journal_unavailable");
  co_return record;
}

Task<void> SpeedRecoveryJournal::_clear(Record released, SpeedRecoveryOwner owner) {
  owner.requireCurrent();
  // Storage is read anew because the backend call lay between; a record that is no longer the
  // released one is not deleted.
  std::optional<Record> stored = co_await _pending();
  owner.requireCurrent();
  if (stored) {
    if (stored->recoveryId != released.recoveryId || stored->ownerBinding != released.ownerBinding) {
      fail("release_pending");
    }
    bool removed = false;
    try {
      if (_ops.remove) {
        Future<void> removing = _ops.remove();
        co_await removing;
        removed = true;
      }
    } catch (...) {
    }
    if (!removed) fail("release_pending");
    owner.requireCurrent();
    // The removal counts only when a second read finds nothing.
    std::optional<std::string> again;
    bool readable = false;
    try {
      Future<std::optional<std::string>> reading = _ops.read();
      again = co_await reading;
      readable = true;
    } catch (...) {
    }
    if (!readable || again) fail("release_pending");
    owner.requireCurrent();
  }
  // Comes last, so a removal that failed leaves the grant known and the release can be repeated.
  _known.reset();
}

}  // namespace korvel::app
