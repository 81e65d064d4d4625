// The speed recovery journal on virtual time over secure storage in memory: a lease is
// written down before it is asked for and crossed out only once released, a record left by
// an interrupted run is given back before the next lease, and what may not be released or
// stored stops the reservation before the backend is asked.

#include "app/services/speed_test/speed_recovery_journal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/speed_recovery_failure.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

const std::string kDevice = "0123456789abcdef0123456789abcdef";
const std::string kRegion = "de-fra";
const std::string kKey = SpeedRecoveryJournal::kStorageKey;

// Replies differ in the last character of id and token: leaseReply(1) has an id of 31 times 'a'
// and then '1'. Numbers 10 apart give the same lease.
json::Json leaseReply(int n) {
  const std::string digit = std::to_string(n % 10);
  std::string id(32, 'a');
  std::string token(64, 'b');
  id.back() = digit[0];
  token.back() = digit[0];
  return {{"recovery_supported", true}, {"id", id}, {"token", token}, {"url", "https://192.0.2.1:19443"},
          {"max_bytes", 67108864},      {"expires", 1800000300},     {"certificate_pem", "pem"}};
}

// Storage, random source and recorded calls belong to the fixture, while each run() makes a
// journal without a known grant. Two journals in one test thus act like two starts of the app on
// one device.
class SpeedRecoveryJournalTest : public ::testing::Test {
 public:
  // A journal of one run of the app over the shared storage.
  std::unique_ptr<SpeedRecoveryJournal> run() {
    SpeedRecoveryJournalOps ops;
    ops.read = [this] { return storage->read(kKey); };
    ops.write = [this](std::string text) { return storage->write(kKey, std::move(text)); };
    ops.remove = [this] { return storage->deleteKey(kKey); };
    // A fixed deadline makes recovery_not_after predictable, so the tests can compare whole bodies
    // and recompute proofs.
    ops.deadline = [] { return std::int64_t{1800000120}; };
    // Keeps the wire record it was given, so a test can tell whether recovery took place and with
    // which key.
    ops.recover = [this](json::Json wire, SpeedRecoveryOwner) {
      recovered.push_back(wire);
      return async::makeReadyFuture(recoverReply);
    };
    ops.freshClock = [this](SpeedRecoveryOwner) {
      // Makes the owner stale in the middle of a reservation, just before the journal tests it
      // again.
      if (accountChangesAtClock) ownerCurrent = false;
      return async::makeReadyFuture();
    };
    // All runs draw from one generator. Seeding it anew for each run would repeat the recovery
    // keys, and records of different runs would have equal ids.
    ops.random = &random;
    return std::make_unique<SpeedRecoveryJournal>(std::move(ops));
  }

  SpeedLeaseCall leaseCall() {
    // The closure reads nextLease when it is called, so a test sets the reply before it starts the
    // reservation. releaseCall treats releaseReply the same way.
    return [this](json::Json body) {
      leaseBodies.push_back(body);
      // The record is in storage before the backend hears of the lease.
      recordAtSend.push_back(storage->stored(kKey).has_value());
      return async::makeReadyFuture(nextLease);
    };
  }
  SpeedReleaseCall releaseCall() {
    return [this] {
      ++releases;
      return async::makeReadyFuture(releaseReply);
    };
  }

  // The failure code of a finished operation, "" for success.
  template <class T>
  std::string outcome(const async::Future<T>& f) {
    // Drives the virtual executor until the operation is done, for at most 60 s of virtual time;
    // an operation that hangs is reported and does not block the test.
    executor.advanceUntil([&] { return f.isReady(); }, 60s);
    EXPECT_TRUE(f.isReady());
    if (!f.isReady()) return "not finished";
    try {
      if constexpr (std::is_void_v<T>) {
        f.value();
      } else {
        (void)f.value();
      }
      return "";
    } catch (const SpeedRecoveryFailure& failure) {
      return failure.code();
    }
  }

  // Gives a null value when nothing is stored, so tests check is_object before they rely on the
  // fields.
  json::Json storedRecord() const {
    const std::optional<std::string> text = storage->stored(kKey);
    return text ? json::parse(*text).value() : json::Json();
  }

  // Members are built in this order: the executor needs the clock, and the scope and the storage
  // need the executor.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  crypto::InsecureSeededRandom random{42};
  // The guard reads ownerCurrent at each check, so clearing the flag affects an operation that is
  // already under way.
  SpeedRecoveryOwner owner{std::string(64, '1'), [this] { return ownerCurrent; }};
  bool ownerCurrent = true;
  bool accountChangesAtClock = false;
  json::Json nextLease = leaseReply(1);
  json::Json releaseReply = {{"released", true}};
  json::Json recoverReply = {{"released", true}};
  std::vector<json::Json> leaseBodies;
  std::vector<bool> recordAtSend;
  std::vector<json::Json> recovered;
  int releases = 0;
};

TEST_F(SpeedRecoveryJournalTest, ALeaseIsWrittenDownBeforeItIsAskedForAndCrossedOutOnceReleased) {
  auto journal = run();
  auto reserved = journal->reserve(kDevice, owner, leaseCall(), kRegion);
  ASSERT_EQ(outcome(reserved), "");
  EXPECT_EQ(reserved.value(), nextLease);
  ASSERT_EQ(recordAtSend, std::vector<bool>{true});

  // Copied before the release, which deletes the stored one.
  const json::Json record = storedRecord();
  ASSERT_TRUE(record.is_object());
  const json::Json& body = leaseBodies.at(0);
  // Comparing the whole object also proves that the owner binding and the version are not sent to
  // the backend.
  EXPECT_EQ(body, (json::Json{{"device_id", kDevice},
                              {"region", kRegion},
                              {"recovery_id", record["recovery_id"]},
                              {"recovery_key", record["recovery_key"]},
                              {"recovery_not_after", 1800000120}}))
      << body.dump();
  EXPECT_EQ(record["v"], 1);
  EXPECT_EQ(record["owner_binding"], owner.ownerBinding);
  // Recomputes the proof from the stored key, which is what the next run does before it accepts
  // the record.
  EXPECT_EQ(record["recovery_id"], SpeedRecoveryJournal::proofId(kDevice, kRegion, 1800000120,
                                                                 record["recovery_key"].get<std::string>()));
  EXPECT_TRUE(journal->holdsGrant());

  auto released = journal->release(nextLease["id"], owner, releaseCall(), nextLease["token"]);
  ASSERT_EQ(outcome(released), "");
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(storage->stored(kKey).has_value()) << "the record goes once the backend confirmed the release";
  EXPECT_FALSE(journal->holdsGrant());

  // The next lease starts afresh, with a key of its own.
  nextLease = leaseReply(2);
  auto again = journal->reserve(kDevice, owner, leaseCall(), kRegion);
  ASSERT_EQ(outcome(again), "");
  // The release removed the record, so this reservation had nothing to recover.
  EXPECT_TRUE(recovered.empty());
  EXPECT_NE(leaseBodies.at(1)["recovery_key"], leaseBodies.at(0)["recovery_key"]);
}

TEST_F(SpeedRecoveryJournalTest, ARecordLeftByAnInterruptedRunIsGivenBackBeforeTheNextLease) {
  {
    // Leaving the block destroys the journal and its known grant, while the record stays in the
    // fixture's storage.
    auto stopped = run();
    auto reserved = stopped->reserve(kDevice, owner, leaseCall(), kRegion);
    ASSERT_EQ(outcome(reserved), "");
  }  // the app stops in the middle of the test: no release
  const json::Json left = storedRecord();
  const json::Json wire{{"device_id", kDevice},
                        {"region", kRegion},
                        {"recovery_id", left["recovery_id"]},
                        {"recovery_key", left["recovery_key"]},
                        {"recovery_not_after", left["recovery_not_after"]}};

  // Without a known grant the new journal finds the record in storage, gives it back with the old
  // key and only then asks for its own lease.
  auto next = run();
  nextLease = leaseReply(3);
  auto reserved = next->reserve(kDevice, owner, leaseCall(), kRegion);
  ASSERT_EQ(outcome(reserved), "");
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(recovered[0], wire);
  ASSERT_EQ(leaseBodies.size(), 2u);
  // The old record was cleared and a new one written, so the ids differ even though device, region
  // and deadline are the same.
  EXPECT_NE(storedRecord()["recovery_id"], left["recovery_id"]) << "the new lease has its own record";

  // A recovery the backend does not confirm keeps the record and blocks the lease.
  auto third = run();
  recoverReply = {{"released", false}};
  // The record blocking this run is the one next wrote and never released. The count of 2 below
  // shows that the failed recovery came before any lease call.
  auto blocked = third->reserve(kDevice, owner, leaseCall(), kRegion);
  EXPECT_EQ(outcome(blocked), "release_pending");
  EXPECT_EQ(leaseBodies.size(), 2u) << "no lease is asked for";
  EXPECT_TRUE(storage->stored(kKey).has_value());
}

// Each case prepares a storage state or fault, then reserves with the usual owner and device and
// expects the given code.
TEST_F(SpeedRecoveryJournalTest, WhatMayNotBeReleasedOrStoredStopsTheReservationBeforeTheBackend) {
  struct Case {
    const char* name;
    std::function<void(SpeedRecoveryJournalTest&)> arrange;
    std::string code;
  };
  const std::string otherBinding(64, '2');
  const Case cases[] = {
      {"a record of another owner",
       [&](SpeedRecoveryJournalTest& t) {
         auto other = t.run();
         // An empty guard is always current, so this reservation succeeds and leaves a record
         // under the other binding.
         SpeedRecoveryOwner someoneElse{otherBinding, {}};
         auto r = other->reserve(kDevice, someoneElse, t.leaseCall(), kRegion);
         t.outcome(r);
       },
       "release_pending"},
      {"a record of another device",
       [](SpeedRecoveryJournalTest& t) {
         auto other = t.run();
         auto r = other->reserve(std::string(32, 'f'), t.owner, t.leaseCall(), kRegion);
         t.outcome(r);
       },
       "release_pending"},
      {"a record whose proof does not match its fields",
       [](SpeedRecoveryJournalTest& t) {
         auto other = t.run();
         auto r = other->reserve(kDevice, t.owner, t.leaseCall(), kRegion);
         t.outcome(r);
         json::Json record = t.storedRecord();
         // The new deadline is a valid positive number, so the formats still pass and only the
         // recomputed proof gives the change away.
         record["recovery_not_after"] = 1800000121;
         t.storage->seed(kKey, record.dump());
       },
       "journal_unavailable"},
      {"a record that is no JSON", [](SpeedRecoveryJournalTest& t) { t.storage->seed(kKey, "{not json"); },
       "journal_unavailable"},
      {"storage that refuses the record",
       [](SpeedRecoveryJournalTest& t) { t.storage->setFaults({.refuseWrites = true}); }, "journal_unavailable"},
      {"storage that drops the record",
       [](SpeedRecoveryJournalTest& t) { t.storage->setFaults({.dropWrites = true}); }, "journal_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New storage for each case drops the records and faults of the case before.
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    c.arrange(*this);
    // Counted after arrange, because some cases take a lease of their own to leave a record
    // behind.
    const std::size_t asked = leaseBodies.size();
    auto journal = run();
    auto reserved = journal->reserve(kDevice, owner, leaseCall(), kRegion);
    EXPECT_EQ(outcome(reserved), c.code);
    EXPECT_EQ(leaseBodies.size(), asked) << "the backend is not asked for a lease";
    recovered.clear();
  }
}

TEST_F(SpeedRecoveryJournalTest, ALeaseOfThisRunMustBeReleasedBeforeAnother) {
  auto journal = run();
  auto first = journal->reserve(kDevice, owner, leaseCall(), kRegion);
  ASSERT_EQ(outcome(first), "");
  // Stops at the known grant, before storage or the backend is asked, so one lease body remains.
  auto second = journal->reserve(kDevice, owner, leaseCall(), kRegion);
  EXPECT_EQ(outcome(second), "release_pending");
  EXPECT_EQ(leaseBodies.size(), 1u);

  // A release of another lease, or one the backend does not confirm, keeps both.
  auto wrong = journal->release(std::string(32, 'c'), owner, releaseCall(), nextLease["token"]);
  // The id does not match the known grant, so the release call is not even made and the counter
  // stays at 0.
  EXPECT_EQ(outcome(wrong), "release_pending");
  EXPECT_EQ(releases, 0);
  // The string "yes" is not the boolean true, so the backend was asked but its answer confirms
  // nothing.
  releaseReply = {{"released", "yes"}};
  auto unconfirmed = journal->release(nextLease["id"], owner, releaseCall(), nextLease["token"]);
  EXPECT_EQ(outcome(unconfirmed), "release_pending");
  EXPECT_TRUE(journal->holdsGrant());
  EXPECT_TRUE(storage->stored(kKey).has_value());

  releaseReply = {{"released", true}};
  // The same release goes through at a later attempt because the failed ones kept the grant and
  // the record.
  auto confirmed = journal->release(nextLease["id"], owner, releaseCall(), nextLease["token"]);
  EXPECT_EQ(outcome(confirmed), "");
  EXPECT_FALSE(journal->holdsGrant());
}

TEST_F(SpeedRecoveryJournalTest, ALeaseAnswerWithoutRecoveryIsRefusedAndItsRecordKept) {
  struct Case {
    const char* name;
    json::Json reply;
  };
  // Each reply departs from a good one in a single point, so the refusal can be put down to that
  // point.
  json::Json unsupported = leaseReply(1);
  unsupported["recovery_supported"] = false;
  json::Json shortToken = leaseReply(1);
  shortToken["token"] = std::string(63, 'b');
  json::Json upperId = leaseReply(1);
  upperId["id"] = std::string(32, 'A');
  const Case cases[] = {{"recovery_supported false", unsupported},
                        {"a token of 63 digits", shortToken},
                        {"an id in capitals", upperId},
                        {"no object", json::Json::array()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record kept by the previous case would otherwise be recovered first; here each case
    // starts from empty storage.
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    auto journal = run();
    nextLease = c.reply;
    auto reserved = journal->reserve(kDevice, owner, leaseCall(), kRegion);
    EXPECT_EQ(outcome(reserved), "recovery_unavailable");
    // The lease was already asked for when the reply was refused, so the backend may hold it; the
    // record with its key has to survive, though no grant is known.
    EXPECT_TRUE(storage->stored(kKey).has_value()) << "recovered at the next reservation";
    EXPECT_FALSE(journal->holdsGrant());
  }
}

TEST_F(SpeedRecoveryJournalTest, MalformedArgumentsAndAChangedOwnerStopAtOnce) {
  struct Case {
    const char* name;
    std::string device;
    std::string region;
    std::optional<json::Json> previous;
  };
  // The lengths sit just past the limits: 31 digits instead of 32, one letter where two are
  // needed, and 'd' plus 25 times 'e' for 26 characters where 25 are allowed.
  const Case cases[] = {
      {"device id in capitals", std::string(32, 'A'), kRegion, std::nullopt},
      {"device id of 31 digits", std::string(31, 'a'), kRegion, std::nullopt},
      {"region of one letter", kDevice, "d", std::nullopt},
      {"region starting with a digit", kDevice, "1de", std::nullopt},
      {"region in capitals", kDevice, "DE-fra", std::nullopt},
      {"region of 26 characters", kDevice, "d" + std::string(25, 'e'), std::nullopt},
      {"previous lease without token", kDevice, kRegion, json::Json{{"id", std::string(32, 'a')}}},
      {"previous token of 63 digits", kDevice, kRegion,
       json::Json{{"id", std::string(32, 'a')}, {"token", std::string(63, 'b')}}},
  };
  // One journal serves all cases, since a request refused for its arguments leaves neither a
  // record nor a grant to block the next.
  auto journal = run();
  for (const Case& c : cases) {
    auto reserved = journal->reserve(c.device, owner, leaseCall(), c.region, c.previous);
    EXPECT_EQ(outcome(reserved), "invalid_request") << c.name;
  }
  EXPECT_TRUE(leaseBodies.empty());
  EXPECT_FALSE(storage->stored(kKey).has_value());

  // The account changes while the server clock is read: nothing is written or asked for.
  accountChangesAtClock = true;
  auto reserved = journal->reserve(kDevice, owner, leaseCall(), kRegion);
  // The clock step clears ownerCurrent, and the owner test right after it throws before a key is
  // drawn or a record is written.
  EXPECT_EQ(outcome(reserved), "account_changed");
  EXPECT_TRUE(leaseBodies.empty());
  EXPECT_FALSE(storage->stored(kKey).has_value());
}

TEST_F(SpeedRecoveryJournalTest, TheAlternativePointNamesThePreviousLease) {
  auto journal = run();
  // This journal never handed out the previous lease; reserve checks only the format of its id and
  // token and passes them on.
  const json::Json previous{{"id", std::string(32, 'd')}, {"token", std::string(64, 'e')}};
  auto reserved = journal->reserve(kDevice, owner, leaseCall(), kRegion, previous);
  ASSERT_EQ(outcome(reserved), "");
  EXPECT_EQ(leaseBodies.at(0)["id"], previous["id"]);
  EXPECT_EQ(leaseBodies.at(0)["token"], previous["token"]);
  // Five wire fields plus id and token make 7, so nothing else is sent.
  EXPECT_EQ(leaseBodies.at(0).size(), 7u);
}

}  // namespace
}  // namespace korvel::app
