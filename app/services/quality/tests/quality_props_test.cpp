// The cleaning of quality properties, the reasons of failures without an answer, and the
// DNS failure reporter's counting on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>
#include <limits>
#include <memory>
#include <string>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/dns_failure_reporter.h"
#include "app/services/quality/diagnostics/network_failure_reason.h"
#include "app/services/quality/diagnostics/quality_props.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;

// Each rule gets a value on both sides where it matters: what `clean` keeps comes back under its
// own key, and what it rejects leaves the result altogether instead of being blanked or cut short.
TEST(QualityProps, KeepsOnlyShortIdentifiersVersionsBooleansAndBoundedNumbers) {
  const json::Json in = {{"ok", false},
                         {"os_version", "10.0"},
                         {"rcode", "nxdomain"},
                         {"zero", 0},
                         {"rounded", 1.237},
                         {"origin", "ru_mirror"},
                         {"negative", -1},
                         {"huge", 2e12},
                         {"huge_int", 2000000000000LL},
                         {"long_text", std::string(41, 'a')},
                         {"ipv6", "fe80::1"},
                         {"ipv4", "10.0.0.1"},
                         {"free_text", "no route to host"},
                         {"list", json::Json::array({1})},
                         {"null", nullptr},
                         {"infinite", std::numeric_limits<double>::infinity()}};
  const json::Json out = QualityProps::clean(in);
  // The whole object is compared, so an entry that slips through fails the test just as a missing
  // one does. 1.237 comes back as 1.24, rounded to two decimals.
  EXPECT_EQ(out, json::Json({{"ok", false},
                             {"os_version", "10.0"},
                             {"rcode", "nxdomain"},
                             {"zero", 0},
                             {"rounded", 1.24},
                             {"origin", "ru_mirror"}}))
      << out.dump();
  EXPECT_TRUE(QualityProps::clean({{"os_version", "10.0.22631"}}).empty()) << "a part of more than three digits";
  // One colon is enough to have the text dropped, even when it is no complete IPv6 address.
  EXPECT_TRUE(QualityProps::clean({{"carrier", "fe80:1"}}).empty());
  // Forty characters is the longest text kept; the same text with 41 was dropped above.
  EXPECT_EQ(QualityProps::clean({{"text", std::string(40, 'a')}}).size(), 1u);
  // The numeric bound is inclusive at 1000000000000. Twice that was dropped above, both as a
  // floating-point value and as an integer.
  EXPECT_EQ(QualityProps::clean({{"max", 1000000000000LL}}).size(), 1u);
}

TEST(QualityProps, ServiceIdIsAPositiveWholeNumber) {
  // The argument is an optional text, and zero, non-numeric text and no text at all give the same
  // empty result, so a caller has one case to handle.
  EXPECT_EQ(QualityProps::serviceId("42"), 42);
  EXPECT_EQ(QualityProps::serviceId("0"), std::nullopt);
  EXPECT_EQ(QualityProps::serviceId("svc-1"), std::nullopt);
  EXPECT_EQ(QualityProps::serviceId(std::nullopt), std::nullopt);
}

// The default argument is evaluated anew at each call, so two failures built without `request`
// belong to two different requests. Pass the same pointer to build failures of one request, as the
// counting test further down does.
http::HttpException failure(http::FailureKind kind, http::FailureCause cause, std::string message, int osError = 0,
                            http::RequestOptionsPtr request = std::make_shared<http::RequestOptions>()) {
  return http::HttpException::transport(
      kind, std::move(request), http::TransportError{.cause = cause, .osError = osError, .message = std::move(message)});
}

// Kind, cause and message all take part in the choice of a reason, so the table varies them
// separately.
TEST(NetworkFailureReason, SortsFailuresWithoutAnAnswer) {
  struct Case {
    const char* name;
    http::HttpException error;
    NetworkFailureReason reason;
  };
  // A connect timeout wins over its socket cause, and a bad certificate is recognised by its kind
  // even with the message "x". The two TLS rows after it share kind and cause and differ only in
  // the message, so there the text decides between a rejected certificate and an interrupted
  // handshake. The last row matches nothing more specific and falls through to `unreachable`.
  const Case cases[] = {
      {"ConnectTimeout", failure(http::FailureKind::connectTimeout, http::FailureCause::socket, "timed out"),
       NetworkFailureReason::timedOut},
      {"BadCertificate", failure(http::FailureKind::badCertificate, http::FailureCause::tlsHandshake, "x"),
       NetworkFailureReason::certificateRejected},
      {"SelfSignedTls", failure(http::FailureKind::other, http::FailureCause::tlsHandshake, "self-signed certificate"),
       NetworkFailureReason::certificateRejected},
      {"ClosedTls",
       failure(http::FailureKind::other, http::FailureCause::tlsHandshake, "connection closed during handshake"),
       NetworkFailureReason::handshakeInterrupted},
      {"HostLookup",
       failure(http::FailureKind::connectionError, http::FailureCause::hostLookup, "Could not resolve host: api"),
       NetworkFailureReason::hostLookupFailed},
      {"SocketRefused", failure(http::FailureKind::connectionError, http::FailureCause::socket, "Connection refused"),
       NetworkFailureReason::connectionRefused},
      {"SocketReset", failure(http::FailureKind::other, http::FailureCause::socket, "Connection reset by peer"),
       NetworkFailureReason::connectionRefused},
      {"ConnectionErrorWithoutCause", failure(http::FailureKind::connectionError, http::FailureCause::none, "proxy"),
       NetworkFailureReason::connectionRefused},
      {"CancelledWithoutCause", failure(http::FailureKind::cancelled, http::FailureCause::none, "cancelled"),
       NetworkFailureReason::unreachable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describeUnreachableFailure(c.error), c.reason) << c.name;
  }
  EXPECT_TRUE(tlsFailureLooksLikeCertificate("SSL: Hostname mismatch"));
  // The capitals in "ISSUER" check that the case of the message does not matter.
  EXPECT_TRUE(tlsFailureLooksLikeCertificate("unable to get local ISSUER certificate"));
  EXPECT_FALSE(tlsFailureLooksLikeCertificate("unexpected eof while reading"));
}

// Signed out: the reports go to the anonymous queue of a journal of the test's own.
class DnsFailureReporterTest : public ::testing::Test {
 protected:
  DnsFailureReporterTest() {
    MyAPI::reset();
    // The journal asks this callback for its folder, and the callback reads a member through
    // `this`. That holds because members are built before the constructor's body runs, and the
    // destructor replaces the callback before they go.
    DiagnosticEventJournal::setSupportFolder([this] { return files.support; });
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    resetDiagnosticContextForTest();
    DnsFailureReporter::resetForTesting();
    // The reporter's own clock: moving it runs none of the journal's delivery timers.
    DnsFailureReporter::now() = [this] { return at; };
  }
  // The body runs before the members are destroyed, so the resets still find the executor scope
  // and the journal folder in place.
  ~DnsFailureReporterTest() override {
    DnsFailureReporter::resetForTesting();
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    resetDiagnosticContextForTest();
    DiagnosticEventJournal::setSupportFolder({});
  }

  // The "dns_failure" reports written, once everything recorded before is written.
  std::vector<json::Json> reports() {
    virt.runUntilIdle();
    // The counter gives each call a marker name of its own. With a fixed name, a second call could
    // stop at the marker of the first and miss what was recorded in between.
    const std::string marker = "marker_" + std::to_string(++markers);
    TrialOfferAnalytics::recordAnywhere(marker, json::Json::object()).ignore();
    std::vector<json::Json> found;
    // The marker is recorded last, so once it is the last event in the file, whatever was queued
    // ahead of it has been written as well. Without it, a missing report could not be told from
    // one still waiting to be written.
    EXPECT_TRUE(virt.pumpUntil(
        [&] {
          // The file is read again from the start on each try, so the events of the try before
          // must go or they would be listed twice.
          found.clear();
          std::ifstream in(files.file("anonymous.jsonl"));
          std::string line;
          while (std::getline(in, line)) {
            // A line the reader gives nothing for, such as one only partly written, is left out;
            // the marker is then not yet last and the wait goes on.
            if (std::optional<json::Json> event = json::readBounded(line, 1 << 20)) found.push_back(*event);
          }
          return !found.empty() && found.back()["name"] == marker;
        },
        5000ms));
    std::vector<json::Json> out;
    for (const json::Json& e : found) {
      // Only the properties are returned, and the marker drops out here because its name differs.
      if (e["name"] == DnsFailureReporter::kEvent) out.push_back(e["props"]);
    }
    return out;
  }

  // The order of these members matters: the executor refers to the clock and the scope to the
  // executor, and destruction runs backwards, so the scope ends first and the folder goes last.
  app::testing::JournalFolder files;
  time::VirtualClock clock;
  async::VirtualExecutor virt{clock};
  async::Executor::Scope scope{virt};
  // A fixed start that moves only when a test adds to it, so the five-minute window does not
  // depend on how long the test runs.
  time::WallTime at = time::fromUnixMillis(1798000000000);
  int markers = 0;
};

// The three failures come at 0 s, 10 s and 310 s. The first is reported with count 1, the second
// falls inside the window and is only counted, and the third is reported with count 2. Each has a
// request of its own, so none is taken for a repeat of another.
TEST_F(DnsFailureReporterTest, ReportsAtMostOncePerFiveMinutesAndCountsTheRest) {
  const http::HttpException first =
      failure(http::FailureKind::connectionError, http::FailureCause::hostLookup, "Could not resolve host: a", 11001);
  DnsFailureReporter::observe(&first, "none", "primary");
  at += 10s;
  const http::HttpException second =
      failure(http::FailureKind::connectionError, http::FailureCause::hostLookup, "Could not resolve host: b");
  DnsFailureReporter::observe(&second, "none", "primary");
  EXPECT_EQ(DnsFailureReporter::pending(), 1) << "suppressed, still counted";
  // This brings the time to 310 s after the first report, past the 300 s window.
  at += 300s;
  const http::HttpException third =
      failure(http::FailureKind::connectionError, http::FailureCause::hostLookup, "Could not resolve host: c");
  DnsFailureReporter::observe(&third, "switched", "fallback");
  const std::vector<json::Json> written = reports();
  // Asserted before the indexing below, which would read past the end if a report were missing.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]["resolver"], "system");
  EXPECT_EQ(written[0]["target"], "api");
  EXPECT_EQ(written[0]["rcode"], "nxdomain");
  EXPECT_EQ(written[0]["origin"], "primary");
  EXPECT_EQ(written[0]["failover"], "none");
  EXPECT_EQ(written[0]["count"], 1);
  // The third failure carries no system error code, and the code of the first is not carried over
  // to it.
  EXPECT_EQ(written[1]["rcode"], "unknown");
  EXPECT_EQ(written[1]["failover"], "switched");
  EXPECT_EQ(written[1]["count"], 2) << "the suppressed failure and this one";
}

TEST_F(DnsFailureReporterTest, OneFailureSeenAtFailoverAndAtTheEndCountsOnce) {
  // With the window already open, the failures below cannot be reported, so `pending` shows
  // exactly what `observe` counted.
  DnsFailureReporter::report("none", "primary", "unknown");  // opens the five-minute window
  // This request is what the two sightings of the failure have in common.
  const auto request = std::make_shared<http::RequestOptions>();
  const http::HttpException error =
      failure(http::FailureKind::connectionError, http::FailureCause::hostLookup, "Could not resolve host", 0, request);
  DnsFailureReporter::observe(&error, "switched", "primary");
  // `make_exception_ptr` stores a copy of the error, so the reporter sees a different exception
  // object with the same request. Comparing the addresses of the errors would count it twice.
  DnsFailureReporter::observe(std::make_exception_ptr(error), "none", "fallback");
  EXPECT_EQ(DnsFailureReporter::pending(), 1);
  // This failure has a new request, so the unchanged count below comes from its cause and not from
  // its being taken for a repeat.
  const http::HttpException refused =
      failure(http::FailureKind::connectionError, http::FailureCause::socket, "Connection refused");
  DnsFailureReporter::observe(&refused, "none", "primary");
  EXPECT_EQ(DnsFailureReporter::pending(), 1) << "not a host lookup";
  EXPECT_EQ(reports().size(), 1u);
}

TEST(DnsFailureReporterCodes, ResolverCodes) {
  EXPECT_EQ(DnsFailureReporter::rcode({.cause = http::FailureCause::hostLookup, .osError = 11001}), "nxdomain");
  EXPECT_EQ(DnsFailureReporter::rcode({.cause = http::FailureCause::hostLookup, .osError = 11004}), "no_data");
  // A code without a name of its own becomes "other", while leaving the code out gives "unknown";
  // the two are kept apart.
  EXPECT_EQ(DnsFailureReporter::rcode({.cause = http::FailureCause::hostLookup, .osError = 7}), "other");
  EXPECT_EQ(DnsFailureReporter::rcode({.cause = http::FailureCause::hostLookup}), "unknown");
  // The cause says socket here, so the message alone is enough to make it a host lookup.
  EXPECT_TRUE(DnsFailureReporter::isHostLookup(
      {.cause = http::FailureCause::socket, .message = "No address associated with hostname"}));
}

}  // namespace
}  // namespace korvel::app
