// The address family dialer on a virtual clock: which family each slot dials, how a failed
// family is avoided and re-probed, which outcomes count, and the errors of a dial that has
// no address to go to.

#include "native/draxo/core/draxo2/client/family_dialer.h"

#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/wire/code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Error;
using runtime::ErrorKind;

const Error kPathDown = Error::make(ErrorKind::unreachable);

struct Reported {
  std::string family;
  Error err;
};

class FamilyDialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialer.V4 = "192.0.2.10:443";
    dialer.V6 = "[2001:db8::10]:443";
    dialer.Now = [this] { return clock.now(); };
    dialer.OnReport = [this](const std::string& family, const Error& err) { reports.push_back({family, err}); };
  }

  std::vector<std::string> chosen(int slots) {
    std::vector<std::string> out;
    for (int slot = 0; slot < slots; ++slot) out.push_back(dialer.Choose(slot));
    return out;
  }
  std::set<std::string> bad() const {
    const std::vector<std::string> list = dialer.Bad();
    return {list.begin(), list.end()};
  }
  // How long after now the family's next re-probe is handed out (none within `limit`),
  // asking once a second as the clock moves (every time in these tests is whole seconds).
  std::optional<time::Duration> nextProbeIn(const std::string& family, time::Duration limit = 400s) {
    const time::MonoTime start = clock.now();
    for (time::Duration waited = 0s; waited <= limit; waited += 1s) {
      if (auto due = dialer.ProbeDue()) {
        EXPECT_EQ(*due, family);
        return clock.now() - start;
      }
      clock.advance(1s);
    }
    return std::nullopt;
  }

  time::VirtualClock clock;
  FamilyDialer dialer;
  std::vector<Reported> reports;
};

const std::vector<std::string> kAlternating{"v4", "v6", "v4", "v6", "v4"};
const std::vector<std::string> kAllV4{"v4", "v4", "v4", "v4", "v4"};
const std::vector<std::string> kAllV6{"v6", "v6", "v6", "v6", "v6"};

TEST_F(FamilyDialerTest, SlotsAlternateUnlessAFamilyIsMissingOrAloneBad) {
  struct Case {
    const char* name;
    bool v4;
    bool v6;
    std::vector<std::string> failed;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"both, nothing bad", true, true, {}, kAlternating},
      {"both, v6 failed", true, true, {"v6"}, kAllV4},
      {"both, v4 failed", true, true, {"v4"}, kAllV6},
      {"both failed: neither is avoided", true, true, {"v6", "v4"}, kAlternating},
      {"only v4, whatever failed", true, false, {"v4", "v6"}, kAllV4},
      {"only v6, whatever failed", false, true, {"v6", "v4"}, kAllV6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyDialer fresh;
    fresh.V4 = c.v4 ? "192.0.2.10:443" : "";
    fresh.V6 = c.v6 ? "[2001:db8::10]:443" : "";
    fresh.Now = [this] { return clock.now(); };
    for (const std::string& family : c.failed) fresh.Report(family, kPathDown);
    std::vector<std::string> got;
    for (int slot = 0; slot < 5; ++slot) got.push_back(fresh.Choose(slot));
    EXPECT_EQ(got, c.want);
    // The only family with an address is never marked bad.
    if (!c.v4 || !c.v6) {
      const std::vector<std::string> marked = fresh.Bad();
      EXPECT_EQ(std::count(marked.begin(), marked.end(), c.v4 ? "v4" : "v6"), 0);
    }
  }
}

TEST_F(FamilyDialerTest, AFailedFamilyStaysAvoidedUntilASuccessClearsIt) {
  dialer.Report("v6", kPathDown);
  EXPECT_EQ(chosen(5), kAllV4);
  // Its re-probe time passing does not bring it back: only a success does.
  clock.advance(10min);
  EXPECT_EQ(chosen(5), kAllV4);
  EXPECT_EQ(bad(), std::set<std::string>{"v6"});

  dialer.Report("v6", {});
  EXPECT_EQ(chosen(5), kAlternating);
  EXPECT_TRUE(bad().empty());
  EXPECT_FALSE(dialer.ProbeDue());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].family, "v6");
  EXPECT_TRUE(runtime::is(reports[0].err, kPathDown));
  EXPECT_EQ(reports[1].family, "v6");
  EXPECT_TRUE(reports[1].err.ok());
}

TEST_F(FamilyDialerTest, AFamilyThatKeepsFailingIsReprobedWithADoublingBackOff) {
  dialer.Report("v6", kPathDown);
  const std::vector<time::Duration> want{30s, 60s, 120s, 240s, 300s, 300s};
  for (std::size_t round = 0; round < want.size(); ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(nextProbeIn("v6"), want[round]);
    // Handed out once: it is under way until its outcome comes back.
    EXPECT_FALSE(dialer.ProbeDue());
    clock.advance(20min);
    EXPECT_FALSE(dialer.ProbeDue());
    dialer.ProbeDone("v6", kPathDown);
  }
  // Every failed re-probe was told to the owner, after the first failure.
  EXPECT_EQ(reports.size(), 1 + want.size());
  for (const Reported& r : reports) EXPECT_EQ(r.family, "v6");
  EXPECT_EQ(chosen(3), (std::vector<std::string>{"v4", "v4", "v4"}));
}

TEST_F(FamilyDialerTest, ASuccessfulReprobeMakesTheFamilyGoodAndForgetsItsBackOff) {
  dialer.Report("v6", kPathDown);
  ASSERT_EQ(nextProbeIn("v6"), 30s);
  dialer.ProbeDone("v6", kPathDown);
  ASSERT_EQ(nextProbeIn("v6"), 60s);
  dialer.ProbeDone("v6", {});
  EXPECT_TRUE(bad().empty());
  EXPECT_EQ(chosen(5), kAlternating);
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.back().err.ok());
  // A later failure starts again from the first back-off.
  dialer.Report("v6", kPathDown);
  EXPECT_EQ(nextProbeIn("v6"), 30s);
}

TEST_F(FamilyDialerTest, MoreFailuresOfABadFamilyKeepItsReprobeTime) {
  dialer.Report("v6", kPathDown);
  clock.advance(20s);
  dialer.Report("v6", kPathDown);
  EXPECT_EQ(nextProbeIn("v6"), 10s);
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(FamilyDialerTest, BothFamiliesAreReprobedOnTheirOwnClocks) {
  dialer.Report("v6", kPathDown);
  clock.advance(5s);
  dialer.Report("v4", kPathDown);
  EXPECT_EQ(bad(), (std::set<std::string>{"v4", "v6"}));
  EXPECT_EQ(chosen(4), (std::vector<std::string>{"v4", "v6", "v4", "v6"}));
  EXPECT_EQ(nextProbeIn("v6"), 25s);
  EXPECT_EQ(nextProbeIn("v4"), 5s);
  EXPECT_FALSE(dialer.ProbeDue());
}

TEST_F(FamilyDialerTest, MarkOutStartsAReprobeAfterTheDelayAndNeverMarksBothOut) {
  dialer.MarkOut("v6", 10s);
  EXPECT_EQ(bad(), std::set<std::string>{"v6"});
  EXPECT_EQ(chosen(3), (std::vector<std::string>{"v4", "v4", "v4"}));
  // Marking out is the owner's own doing: it is not reported back.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(nextProbeIn("v6"), 10s);
  // The back-off after a mark-out is the first one: a failed re-probe waits 60 s.
  dialer.ProbeDone("v6", kPathDown);
  EXPECT_EQ(nextProbeIn("v6"), 60s);

  // With one family bad, neither is marked out (v4 stays good).
  dialer.MarkOut("v4", 0s);
  EXPECT_EQ(bad(), std::set<std::string>{"v6"});
}

TEST_F(FamilyDialerTest, MarkOutIgnoresWhatItCannotApply) {
  struct Case {
    const char* name;
    std::string v6;
    std::string family;
    time::Duration delay;
    bool marked;
    time::Duration due;
  };
  const Case cases[] = {
      {"a negative delay counts as zero", "[2001:db8::10]:443", "v6", -5s, true, 0s},
      {"no other family to turn to", "", "v4", 0s, false, 0s},
      {"no family", "[2001:db8::10]:443", "ipv6", 0s, false, 0s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyDialer fresh;
    fresh.V4 = "192.0.2.10:443";
    fresh.V6 = c.v6;
    fresh.Now = [this] { return clock.now(); };
    fresh.MarkOut(c.family, c.delay);
    EXPECT_EQ(fresh.Bad().size(), c.marked ? 1u : 0u);
    EXPECT_EQ(fresh.ProbeDue().has_value(), c.marked);
  }
}

TEST_F(FamilyDialerTest, MarkOutWithTheOtherFamilyBadDoesNothing) {
  dialer.Report("v4", kPathDown);
  dialer.MarkOut("v6", 0s);
  EXPECT_EQ(bad(), std::set<std::string>{"v4"});
  EXPECT_EQ(chosen(2), (std::vector<std::string>{"v6", "v6"}));
}

TEST_F(FamilyDialerTest, OnlyFailuresOfThePathCount) {
  runtime::Runtime rt{clock};
  auto cancelled = CancelToken().withCancel();
  cancelled.cancel();
  auto expired = CancelToken().withDeadline(rt, clock.now() - 1s);
  ASSERT_TRUE(runtime::is(expired.token.err(), ErrorKind::deadlineExceeded));
  struct Case {
    const char* name;
    Error err;
    bool counts;
  };
  const Case cases[] = {
      {"node has no protocol 2", ErrUnsupported(), false},
      {"session lost, wrapped", ErrSessionLost().wrap("join carrier 2"), false},
      {"session unknown", SessionError{CodeSessionUnknown}.err(), false},
      {"session error below 64", SessionError{draxo::ProtocolError}.err(), false},
      {"policy denied", draxo::PolicyDenied.err(), false},
      {"access revoked, wrapped", draxo::AccessRevoked.err().wrap("start"), false},
      {"authorization expired, joined", Error::join({kPathDown, draxo::AuthorizationExpired.err()}), false},
      {"a cancelled dial", cancelled.token.err(), false},
      {"a cancelled dial, wrapped", cancelled.token.err().wrap("dial 192.0.2.10:443"), false},
      {"an expired deadline", expired.token.err(), true},
      {"an expired deadline that aborted the step", Error::join({expired.token.err(), Error::make(ErrorKind::cancelled)}),
       true},
      {"an i/o time-out", Error::make(ErrorKind::ioTimeout), true},
      {"refused", Error::make(ErrorKind::refused), true},
      {"a code that is no refusal of the device", draxo::Cancelled.err(), true},
      {"the node's stream ended", Error::make(ErrorKind::endOfStream), true},
  };
  expired.cancel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyDialer fresh;
    fresh.V4 = dialer.V4;
    fresh.V6 = dialer.V6;
    fresh.Now = [this] { return clock.now(); };
    int told = 0;
    fresh.OnReport = [&told](const std::string&, const Error&) { ++told; };
    fresh.Report("v6", c.err);
    EXPECT_EQ(fresh.Bad().size(), c.counts ? 1u : 0u);
    EXPECT_EQ(told, c.counts ? 1 : 0);
    EXPECT_EQ(fresh.Choose(1), c.counts ? "v4" : "v6");
  }
}

TEST_F(FamilyDialerTest, TextsThatAreNoFamilyAreIgnored) {
  for (const char* family : {"", "V6", "ipv6", "v46"}) {
    SCOPED_TRACE(family);
    dialer.Report(family, kPathDown);
    dialer.ProbeDone(family, kPathDown);
    dialer.MarkOut(family, 0s);
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(bad().empty());
  EXPECT_EQ(chosen(5), kAlternating);
}

TEST_F(FamilyDialerTest, TheOwnerMayCallBackIntoTheDialerWhenTold) {
  std::vector<std::vector<std::string>> seen;
  dialer.OnReport = [this, &seen](const std::string& family, const Error& err) {
    seen.push_back(dialer.Bad());
    if (err) dialer.MarkOut(family == "v4" ? "v6" : "v4", 0s);
  };
  dialer.Report("v6", kPathDown);
  ASSERT_EQ(nextProbeIn("v6"), 30s);
  dialer.ProbeDone("v6", {});
  // Each outcome was recorded before the owner heard of it.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::vector<std::string>{"v6"});
  EXPECT_TRUE(seen[1].empty());
}

TEST_F(FamilyDialerTest, ASuccessDuringAReprobeClearsTheFamily) {
  dialer.Report("v6", kPathDown);
  ASSERT_EQ(nextProbeIn("v6"), 30s);
  // An ordinary dial in v6 succeeds while the re-probe is still out.
  dialer.Report("v6", {});
  EXPECT_TRUE(bad().empty());
  // The re-probe then fails: a fresh failure, from the first back-off.
  dialer.ProbeDone("v6", kPathDown);
  EXPECT_EQ(bad(), std::set<std::string>{"v6"});
  EXPECT_EQ(nextProbeIn("v6"), 30s);
}

TEST_F(FamilyDialerTest, ADialWithoutAnAddressFailsAtOnce) {
  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1}};
  dialer.V6.clear();
  for (const char* family : {"v6", "v5", ""}) {
    SCOPED_TRACE(family);
    const preDial got = runtime::runBlocking(rt, dialer.DialFamily(rt, CancelToken(), family));
    EXPECT_EQ(got.rwc, nullptr);
    EXPECT_EQ(got.name, family);
    EXPECT_TRUE(runtime::is(got.err, errNoFamilyAddress()));
    EXPECT_EQ(got.err.message(), "draxo2: no address in that family");
  }
  // No dial happened, so nothing was reported or marked.
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(bad().empty());
}

}  // namespace
}  // namespace korvel::core::draxo2
