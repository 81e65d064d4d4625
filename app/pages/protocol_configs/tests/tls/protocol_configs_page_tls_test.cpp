// The configuration files page against the local HTTPS backend over real TLS, opened from the
// server settings page as the program opens it: a card per protocol in display order, the
// show-files fetch (one at a time, with its QR images, a failure in a snack bar, an answer for
// a gone account dropped), each download through the runner's export channel with its
// report, one save at a time, a page closed during a save, the reinstall cards the backend's
// catalogue decides, and the shared, empty and legacy forms of a service.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pages/protocol_configs/protocol_config_cards.h"
#include "app/pages/protocol_configs/tests/tls/protocol_configs_page_world.h"
#include "app/services/api_base/tests/tls/api_requests_in_flight.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/notice_impression.h"
#include "lib/crypto/sha256.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "testing/backend/service_api/protocol_catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace backend = korvel::testing::backend;
using namespace protocol_configs_testing;
using korvel::testing::fakes::FakeArtifactExportChannel;
using korvel::testing::fakes::Reply;

// The backend's summary service with every protocol the outside tools run.
constexpr const char* kSummaryId = "1003";
// Widget keys of two file rows, built as "protocol-file-", the protocol's id, a slash and the
// file's name. Tests pass them to shows() as they are and to downloadOf and savingOf for the row's
// button keys.
const std::string kWireGuardFile = "protocol-file-wireguard/korvel-peer1_conf.conf";
const std::string kVlessFile = "protocol-file-vless/korvel-client_url_txt.txt";
// Unlike kUnsafeOpenVpnProfile it has no script-security or up line, so the page offers it as a
// file and as text. The last case of the last test gives it to two artefact kinds at once.
const std::string kSafeOpenVpnProfile =
    "client\ndev tun\nproto udp\nremote 203.0.113.61 1194\nremote-cert-tls server\n<ca>\n"
    "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n</ca>\n";

// Drops the 14 characters of "protocol-file-" and puts the button's prefix in their place:
// "protocol-file-vless/korvel-client_url_txt.txt" becomes
// "download-artifact-vless/korvel-client_url_txt.txt". The argument must be a file row's key;
// substr throws on a string shorter than 14.
std::string downloadOf(const std::string& fileKey) { return "download-artifact-" + fileKey.substr(14); }
// The key that stands in the row instead of the download key while that file is being saved, so a
// test can tell the two states apart by which key is shown.
std::string savingOf(const std::string& fileKey) { return "saving-artifact-" + fileKey.substr(14); }

// Collects what the page reports outside its widgets: notices through a reporter swapped in for
// the test, and account events through the recorder. Tests compare both with the requests the
// backend received and the calls the runner's export channel got.
class ProtocolConfigsPageTlsTest : public server_settings_page_testing::ServicePagesTlsTest {
 protected:
  void SetUp() override {
    ServicePagesTlsTest::SetUp();
    // When the base fixture is not active nothing further is set up, and TearDown tests the same
    // flag so that it undoes just what was done here.
    if (!active) return;
    server_settings_page_testing::giveBackend(*server, {fullService()});
    // The reporter captures this fixture, so it must not outlive the test; the one it replaces is
    // kept for TearDown to put back.
    previousReporter = NoticeReports::setReporter([this](const NoticeReport& r) { notices.push_back(r); });
  }
  void TearDown() override {
    // Comes before the base teardown, so that notices raised while the base shuts down no longer
    // reach this fixture. Without the active check an empty reporter would be installed, since
    // SetUp had saved none.
    if (active) NoticeReports::setReporter(previousReporter);
    ServicePagesTlsTest::TearDown();
  }

  // A reference to the running backend's own module, not a copy: what a test sets here shapes the
  // answers to later "/protocols" reads, so it has to be set before the page opens.
  backend::ProtocolCatalogueRoutes& catalogue() { return server->serviceApi().module<backend::ProtocolCatalogueRoutes>(); }

  // The account's events of that name, once everything sent before is written.
  std::vector<json::Json> events(ProtocolConfigsWorld& world, const std::string& name) {
    world.tester.idle();
    // The marker is recorded last and waited for, which relies on events being written in the
    // order they were recorded. The wait is an EXPECT because this helper returns a value: on a
    // timeout the test fails but still gets the events written so far.
    const toolkit::async::Future<void> marker = AppActionEvents::record("flush_marker");
    EXPECT_TRUE(world.settle([&] { return marker.isReady(); }));
    return recorded.named("account_" + kOwner, name);
  }
  // Whether the event was written to either account's journal so far (for a loop's test).
  bool written(const std::string& name) const {
    // Looks without running the loop, so it can serve as a settle condition, which events() cannot
    // since it settles itself. Both journals are searched because one test changes the account
    // while a fetch is under way.
    return !recorded.named("account_" + kOwner, name).empty() || !recorded.named("account_1002", name).empty();
  }
  // Returns copies in the order they were reported, so a caller's result stays valid when more
  // notices arrive or the list is cleared.
  std::vector<NoticeReport> noticesWith(const std::string& reason) const {
    std::vector<NoticeReport> out;
    std::copy_if(notices.begin(), notices.end(), std::back_inserter(out),
                 [&](const NoticeReport& r) { return r.reason == reason; });
    return out;
  }
  bool enabled(ProtocolConfigsWorld& world, const std::string& button) {
    return world.tester.widget<ui::OutlinedButton>(find::byKey(key(button))).enabled();
  }
  bool downloadEnabled(ProtocolConfigsWorld& world, const std::string& fileKey) {
    // An icon button counts as enabled when it has a press handler. The button must be on the
    // page: the file being saved has lost its download key, so ask about another file during a
    // save.
    return static_cast<bool>(world.tester.widget<ui::IconButton>(find::byKey(key(downloadOf(fileKey)))).props.onPressed);
  }
  std::vector<std::string> requestsTo(const std::string& route) const {
    std::vector<std::string> seen;
    for (const backend::ReceivedRequest& r : server->requests()) {
      // One string per request in order of arrival, such as "wireguard+qr" for protocol=wireguard
      // with include_qr=1 and plain "wireguard" without it. Comparing the list checks the count,
      // the order, the protocol and the QR flag together.
      if (r.route == route) seen.push_back(r.queryValue("protocol") + (r.queryValue("include_qr") == "1" ? "+qr" : ""));
    }
    return seen;
  }

  testing::RecordedEvents recorded;
  // Grows over the whole test unless the test clears it, which matters when two steps end with the
  // same reason.
  std::vector<NoticeReport> notices;
  NoticeReports::Reporter previousReporter;
};

TEST_F(ProtocolConfigsPageTlsTest, TheServerSettingsTileOpensACardPerProtocolInDisplayOrder) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(backendService(kSummaryId)));
  // The section arrives after the page itself, so the test waits for it before it measures where
  // the cards lie.
  ASSERT_TRUE(world.settle([&] { return world.shows("ip-family-section"); }));
  // The world is built with an empty text table, so the page shows the names of its texts, and the
  // tests look for those names instead of English wording.
  EXPECT_TRUE(world.showsText("protocol_config_files"));
  EXPECT_TRUE(world.showsText("protocol_files_description"));
  EXPECT_FALSE(world.shows(ProtocolConfigsPage::kSharedInfoKey));

  // Draxo never gets a card; korvel sorts as if it were called like Hysteria, just before it.
  const std::vector<std::string> order = {"korvel",  "hysteria", "openvpn", "outline-vpn", "shadowsocks", "socks5",
                                          "softether", "v2ray",   "vless",   "wireguard",   "xray"};
  // Below any position on the page, so the first card passes even at the very top. After that each
  // card's top edge must lie strictly lower than the one before it, which proves the display
  // order.
  double top = -1;
  for (const std::string& id : order) {
    ASSERT_TRUE(world.shows("protocol-files-" + id)) << id;
    const double y = world.tester.getRect(find::byKey(key("protocol-files-" + id))).top;
    EXPECT_GT(y, top) << id << " follows the card before it";
    top = y;
    // A summary lists its files without contents: each card offers to fetch them.
    EXPECT_TRUE(world.shows("load-files-" + id)) << id;
    EXPECT_EQ(world.shows("protocol-ru-router-warning-" + id), id == "wireguard" || id == "openvpn") << id;
  }
  // The loop proved that the listed cards are there; the equal count proves that there is no
  // further one.
  EXPECT_EQ(find::byType<ProtocolFilesCard>().count(), order.size());
  EXPECT_FALSE(world.shows("protocol-files-korvel-draxo"));
  // Checked before the catalogue has been waited for and again after it, because a card could
  // appear at either point: the summary alone must not produce one, and neither must the
  // catalogue's answer.
  EXPECT_EQ(find::byType<ProtocolReinstallCard>().count(), 0u) << "a summary's protocols are not known to be missing";
  // The catalogue is read as the page opens, once.
  ASSERT_TRUE(world.settle([&] { return !world.page().catalogIds().empty(); }));
  EXPECT_EQ(server->requestCount("GET", "/protocols"), 1u);
  EXPECT_EQ(find::byType<ProtocolReinstallCard>().count(), 0u);
}

TEST_F(ProtocolConfigsPageTlsTest, ShowFilesFetchesOneProtocolAtATimeWithItsQrImages) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(backendService(kSummaryId)));
  const std::string route = std::string("/services/") + kSummaryId + "/configuration";

  world.tester.tap(find::byKey(key("load-files-wireguard")));
  // Draws the frame that follows the tap without waiting for the network, which leaves the page in
  // its fetching state for the checks below.
  world.tester.pump();
  // The answer cannot come before the loop turns: the fetch is in flight now.
  for (const char* id : {"wireguard", "openvpn", "vless", "korvel"}) {
    EXPECT_FALSE(enabled(world, std::string("load-files-") + id)) << id << ": every show-files button waits";
  }
  // The spinner belongs to the tapped card alone, although the other show-files buttons are
  // disabled too.
  EXPECT_TRUE(find::descendant(find::byKey(key("load-files-wireguard")), find::byType<ui::CircularProgressIndicator>())
                  .exists());
  EXPECT_FALSE(find::descendant(find::byKey(key("load-files-openvpn")), find::byType<ui::CircularProgressIndicator>())
                   .exists());
  // A tap on a disabled button. Whether it did anything shows only once the fetch has ended, when
  // the backend's request list must still hold a single entry.
  world.tester.tap(find::byKey(key("load-files-openvpn")));

  ASSERT_TRUE(world.settle([&] { return world.shows(kWireGuardFile); }));
  EXPECT_EQ(requestsTo(route), std::vector<std::string>{"wireguard+qr"}) << "the disabled button asked nothing";
  EXPECT_TRUE(world.shows("config-import-wireguard-peer1_conf")) << "a profile is also offered as text";
  // The spinner and the fetch are over, so the row's download button has its handler again.
  EXPECT_TRUE(downloadEnabled(world, kWireGuardFile));
  // The full form of the service carries every protocol's files: each card has its own now.
  EXPECT_EQ(find::byType<ui::OutlinedButton>().count(), 0u) << "nothing is left to fetch";
  EXPECT_TRUE(world.shows("protocol-file-openvpn/korvel-client.ovpn")) << "a safe profile leaves the app";
  EXPECT_TRUE(world.shows("protocol-file-softether/korvel-softether.ovpn"));
  EXPECT_FALSE(world.shows("protocol-file-vless/korvel-xhttp_client_url_txt.txt"))
      << "the XHTTP link is not a plain VLESS file";
  EXPECT_TRUE(world.shows(kVlessFile));

  const std::vector<json::Json> requested = events(world, "config_files_requested");
  // One event for two taps: the tap on the disabled button is not recorded either. The ASSERT also
  // guards the indexing below.
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0]["props"]["service_id"], kSummaryId);
  EXPECT_EQ(requested[0]["props"]["protocol"], "wireguard");
  EXPECT_EQ(requested[0]["props"]["ok"], true);
}

TEST_F(ProtocolConfigsPageTlsTest, AFailedFetchShowsItsMessageAndTheButtonsComeBack) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(backendService(kSummaryId)));
  server->setFault("GET", std::string("/services/") + kSummaryId + "/configuration",
                   backend::RouteFault{.status = 404, .refusalCode = "not_found", .refusalMessage = "No such protocol"});

  world.tester.tap(find::byKey(key("load-files-vless")));
  // The notice marks the end of the failed fetch; checking the buttons earlier would find them
  // still disabled.
  ASSERT_TRUE(world.settle([&] { return !noticesWith("operation_failed").empty(); }));
  const NoticeReport shown = noticesWith("operation_failed").front();
  EXPECT_EQ(shown.severity, "error");
  EXPECT_EQ(shown.presentation, "snackbar");
  EXPECT_EQ(shown.serviceId, kSummaryId);
  EXPECT_TRUE(world.shows("load-files-vless")) << "nothing was loaded";
  EXPECT_TRUE(enabled(world, "load-files-vless"));
  EXPECT_TRUE(enabled(world, "load-files-wireguard"));

  const std::vector<json::Json> requested = events(world, "config_files_requested");
  // A failed fetch is recorded as well, once, and differs from a successful one by its ok value.
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0]["props"]["ok"], false);
}

TEST_F(ProtocolConfigsPageTlsTest, FilesFetchedForAnAccountThatIsGoneAreDropped) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.open(backendService(kSummaryId)));
  // The fetch has to be started under the first account, so the tap and its frame come before the
  // new tokens are adopted. The other way round, the request would belong to the new account and
  // nothing would be dropped.
  world.tester.tap(find::byKey(key("load-files-xray")));
  world.tester.pump();
  // Another account signs in while the fetch is on its way.
  MyAPI::_adoptTokens(testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-2");

  // The event is the sign that the answer was handled. The checks below expect nothing to have
  // changed, so without this wait they would pass before the answer had even come.
  ASSERT_TRUE(world.settle([&] { return written("config_files_requested"); }));
  world.tester.pump();
  EXPECT_FALSE(world.shows("protocol-file-xray/korvel-config.json"));
  EXPECT_TRUE(world.page().loadedProtocols().empty());
  // The identifier is set when a fetch starts and is not cleared for a dropped answer, which is
  // why the show-files buttons stay disabled, those of other protocols included.
  EXPECT_EQ(world.page().loadingIdentifier(), "xray");
  EXPECT_FALSE(enabled(world, "load-files-xray")) << "the page stays as the gone account left it";
  EXPECT_FALSE(enabled(world, "load-files-vless"));
}

// Each way a save ends: the file the runner kept, the report, and the message.
TEST_F(ProtocolConfigsPageTlsTest, ADownloadSavesThatFileThroughTheRunnerAndReportsHowItEnded) {
  // The status serves twice: after "artifact_export_" it is the message and notice reason, and on
  // its own it is the status in the recorded event. The saved value is how many files this case
  // adds to the runner, not the total.
  struct Case {
    FakeArtifactExportChannel::Dialog dialog;
    std::string status;
    std::string severity;
    std::size_t saved;
  };
  const Case cases[] = {
      {FakeArtifactExportChannel::Dialog::saved, "completed", "info", 1},
      {FakeArtifactExportChannel::Dialog::cancelled, "cancelled", "info", 0},
      {FakeArtifactExportChannel::Dialog::failed, "unavailable", "error", 0},
      {FakeArtifactExportChannel::Dialog::writeFailed, "unavailable", "error", 0},
  };
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(fullService()));
  ASSERT_TRUE(world.shows(kWireGuardFile)) << "a full service's files need no fetch";
  EXPECT_FALSE(world.shows("load-files-wireguard"));
  EXPECT_TRUE(world.shows("load-files-hysteria")) << "a kind listed without contents can still be fetched";
  EXPECT_TRUE(world.shows("protocol-files-openvpn"));
  EXPECT_FALSE(find::descendant(find::byKey(key("protocol-files-openvpn")), find::byType<ui::IconButton>()).exists())
      << "an unsafe profile, and the certificate without it, never leave the app";
  EXPECT_TRUE(world.showsText("CONF")) << "the file's type under its label";

  // The runner keeps its files from case to case, so each case is measured against the total
  // before it: the first goes from 0 to 1, and the other three stay at 1.
  std::size_t savedBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The last two cases both end as "artifact_export_unavailable". With the third case's notice
    // still in the list, the wait in the fourth would be over before its save had ended.
    notices.clear();
    world.runner.exports.dialog = c.dialog;
    world.tester.tap(find::byKey(key(downloadOf(kWireGuardFile))));
    const std::string message = "artifact_export_" + c.status;
    ASSERT_TRUE(world.settle([&] { return !noticesWith(message).empty(); }));
    EXPECT_TRUE(world.showsText(message));
    EXPECT_EQ(noticesWith(message).front().severity, c.severity);
    EXPECT_EQ(noticesWith(message).front().presentation, "snackbar");
    // No export key may remain after any ending, cancelled and failed ones included, or the next
    // case's tap would find the download buttons disabled.
    EXPECT_FALSE(world.page().exportingKey());
    EXPECT_EQ(world.runner.exports.savedFiles().size(), savedBefore + c.saved);
    savedBefore = world.runner.exports.savedFiles().size();
    // Takes the message away so that the next case's text check cannot be met by this one, which
    // again matters for the two cases with the same text.
    world.snackBars().removeCurrentSnackBar();
    world.tester.pump();
  }
  // The first case is the one that saved, so the first file is its result. Its bytes must equal
  // the profile before base64, showing that the content was decoded on the way.
  const FakeArtifactExportChannel::SavedFile& file = world.runner.exports.savedFiles().front();
  EXPECT_EQ(file.fileName, "korvel-peer1_conf.conf");
  EXPECT_EQ(file.bytes, crypto::toBytes(kWireGuardProfile));

  const std::vector<json::Json> exported = events(world, "config_exported");
  // One event per ending, in the order of the cases, so index i of the events belongs to index i
  // of the cases.
  ASSERT_EQ(exported.size(), std::size(cases));
  for (std::size_t i = 0; i < exported.size(); ++i) {
    EXPECT_EQ(exported[i]["props"]["service_id"], "2001");
    EXPECT_EQ(exported[i]["props"]["protocol"], "wireguard");
    EXPECT_EQ(exported[i]["props"]["kind"], "peer1_conf");
    EXPECT_EQ(exported[i]["props"]["status"], cases[i].status);
  }
}

TEST_F(ProtocolConfigsPageTlsTest, OneSaveAtATime) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(fullService()));
  // Holds back the runner's answer to the first save, which keeps the page in its saving state
  // until the test releases it.
  world.runner.exports.script("saveArtifact", {Reply::hold()});

  world.tester.tap(find::byKey(key(downloadOf(kWireGuardFile))));
  // The call must have reached the runner before the saving state is checked, and before there is
  // a held reply to release.
  ASSERT_TRUE(world.settle([&] { return world.runner.exports.held("saveArtifact").size() == 1; }));
  EXPECT_TRUE(world.shows(savingOf(kWireGuardFile))) << "the file being saved shows a spinner";
  EXPECT_FALSE(world.shows(downloadOf(kWireGuardFile)));
  ASSERT_TRUE(world.shows(downloadOf(kVlessFile)));
  EXPECT_FALSE(downloadEnabled(world, kVlessFile)) << "no other save while one runs";
  // A tap on a disabled button must not reach the channel; the count stays at the one held call.
  world.tester.tap(find::byKey(key(downloadOf(kVlessFile))));
  world.tester.pump();
  EXPECT_EQ(world.runner.exports.callCount("saveArtifact"), 1u);

  world.runner.exports.nextHeld("saveArtifact")->release();
  // The download key comes back when the save has ended, and with it the other buttons. Tapping
  // the second file before that would do nothing.
  ASSERT_TRUE(world.settle([&] { return world.shows(downloadOf(kWireGuardFile)); }));
  EXPECT_TRUE(downloadEnabled(world, kVlessFile));
  world.tester.tap(find::byKey(key(downloadOf(kVlessFile))));
  // Just one reply was scripted to hold, so the second save is answered without a release and
  // becomes the second saved file.
  ASSERT_TRUE(world.settle([&] { return world.runner.exports.savedFiles().size() == 2; }));
  EXPECT_EQ(world.runner.exports.savedFiles()[1].fileName, "korvel-client_url_txt.txt");
}

TEST_F(ProtocolConfigsPageTlsTest, ClosingThePageDuringASaveStillReportsItButShowsNothing) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(fullService()));
  world.runner.exports.script("saveArtifact", {Reply::hold()});
  world.tester.tap(find::byKey(key(downloadOf(kVlessFile))));
  ASSERT_TRUE(world.settle([&] { return world.runner.exports.held("saveArtifact").size() == 1; }));
  // The page is gone before the runner answers, so the rest of the export runs without a page to
  // show its result on.
  ASSERT_TRUE(world.close());

  world.runner.exports.nextHeld("saveArtifact")->release();
  // Waiting for the event first gives the checks for no snack bar and no notice their meaning: by
  // then the export has run to its report.
  ASSERT_TRUE(world.settle([&] { return written("config_exported"); }));
  const json::Json exported = events(world, "config_exported").front();
  EXPECT_EQ(exported["props"]["protocol"], "vless");
  EXPECT_EQ(exported["props"]["kind"], "client_url_txt");
  EXPECT_EQ(exported["props"]["status"], "completed");
  EXPECT_FALSE(world.snackBars().hasCurrentSnackBar());
  EXPECT_TRUE(noticesWith("artifact_export_completed").empty());
}

TEST_F(ProtocolConfigsPageTlsTest, AnArtefactWithoutVerifiedBytesIsAnInvalidExport) {
  ProtocolConfigsWorld world;
  ASSERT_TRUE(world.openFromServerSettings(fullService()));
  const crypto::Bytes bytes = crypto::toBytes(kWireGuardProfile);
  // The content is valid base64 of the profile, but the checksum is that of "other bytes", so the
  // artefact's own fields contradict each other.
  const ProtocolArtifact tampered = ProtocolArtifact::fromJson(
      json::Json{{"kind", "peer1_conf"},
                 {"schema_version", "1"},
                 {"encoding", "base64"},
                 {"content_base64", crypto::base64Encode(bytes)},
                 {"media_type", "text/plain"},
                 {"file_name", "korvel.conf"},
                 {"sha256", crypto::sha256Hex(crypto::toBytes("other bytes"))}},
      "1");
  // Calls the page's export step directly, as no card in this service offers such an artefact. The
  // first argument only has to name a key for the save.
  const toolkit::async::Future<void> done = world.page()._export("wireguard/korvel.conf", {tampered});
  // Both are awaited, so that the call count and the event are read after the export has finished
  // and its message has been reported.
  ASSERT_TRUE(world.settle([&] { return done.isReady() && !noticesWith("artifact_export_invalid").empty(); }));
  EXPECT_EQ(noticesWith("artifact_export_invalid").front().severity, "error");
  // The bytes are checked before the channel is used, so the runner never gets a call to save
  // them.
  EXPECT_EQ(world.runner.exports.callCount("saveArtifact"), 0u) << "nothing was offered to the user";
  const std::vector<json::Json> exported = events(world, "config_exported");
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0]["props"]["status"], "invalid");
}

// The protocols the backend offers that the service lacks, by what "/protocols" answers.
TEST_F(ProtocolConfigsPageTlsTest, ReinstallCardsFollowTheCatalogue) {
  // A card needs an identifier that the page keeps from the catalogue and the service lacks. In
  // the first case the page keeps korvel-draxo, softether and wireguard; the service has
  // wireguard, which leaves two cards in that order.
  struct Case {
    const char* name;
    std::function<void(backend::ProtocolCatalogueRoutes&)> arrange;
    // What the page keeps of the catalogue once it has read it, and the cards it shows.
    std::set<std::string> offered;
    std::vector<std::string> cards;
  };
  const std::vector<Case> cases = {
      {"the fixture: Draxo and SoftEther are offered and missing, WireGuard is there",
       [](backend::ProtocolCatalogueRoutes&) {},
       {"korvel-draxo", "softether", "wireguard"},
       {"korvel-draxo", "softether"}},
      {"protocols the service has, or that cannot be ordered",
       [](backend::ProtocolCatalogueRoutes& routes) {
         // The xray entry has orderable as the text "true" instead of a boolean, so the page does
         // not keep it. The vless entry is kept but gives no card, because the service already has
         // that protocol.
         routes.setCatalogue(json::Json{
             {"protocols", json::Json::array({json::Json{{"id", "vless"}, {"available", true}, {"orderable", true}},
                                              json::Json{{"id", "xray"}, {"available", true}, {"orderable", "true"}}})}});
       },
       {"vless"},
       {}},
      {"a backend without a catalogue: WireGuard alone, which the service has",
       [](backend::ProtocolCatalogueRoutes& routes) { routes.setCatalogue(std::nullopt); },
       {"wireguard"},
       {}},
  };
  ProtocolConfigsWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the page opens, since the page reads the catalogue as it opens.
    c.arrange(catalogue());
    ASSERT_TRUE(world.openFromServerSettings(fullService()));
    // Compares the whole set, so the wait ends when the page has taken in this case's answer, and
    // times out if an identifier is missing or extra. The pump that follows draws the cards it
    // leads to.
    ASSERT_TRUE(world.settle([&] { return world.page().catalogIds() == c.offered; }));
    world.tester.pump();
    // Names are gathered in the order in which the finder meets the cards, so the comparison
    // covers their order as well as which ones are there.
    std::vector<std::string> shown;
    for (ui::Element* e : find::byType<ProtocolReinstallCard>().evaluate()) {
      shown.push_back(dynamic_cast<const ProtocolReinstallCard&>(*e->widget()).props.backendName);
    }
    EXPECT_EQ(shown, c.cards);
    for (const std::string& card : c.cards) {
      ASSERT_TRUE(world.shows("protocol-reinstall-" + card));
      EXPECT_DOUBLE_EQ(world.tester.widget<ui::Opacity>(find::byKey(key("protocol-reinstall-" + card))).props.opacity,
                       0.55);
    }
    // Both pages have to go, so that the next case starts from the first route with a new page
    // that reads the catalogue anew.
    ASSERT_TRUE(world.closeAll());
  }

  // A failed read leaves the page without any: once the backend has seen the page's read and
  // nothing of the API client is in flight, the page has its answer.
  catalogue().answerInstead(backend::refusal(500, "server_error", "Down"));
  // Taken after the three cases have made their reads, so that only a further read can satisfy the
  // wait below.
  const std::size_t reads = server->requestCount("GET", "/protocols");
  ASSERT_TRUE(world.openFromServerSettings(fullService()));
  ASSERT_TRUE(world.settle([&] {
    // The page's set is empty both before an answer and after a failed one, so it cannot be waited
    // on. A new read with no request left in flight tells the two apart. The result also differs
    // from a backend without a catalogue, where WireGuard is assumed.
    return server->requestCount("GET", "/protocols") > reads && testing::apiRequestsInFlight() == 0;
  }));
  world.tester.pump();
  EXPECT_TRUE(world.page().catalogIds().empty());
  EXPECT_EQ(find::byType<ProtocolReinstallCard>().count(), 0u);
}

// A service shown on its own: a shared seat, one with nothing ready yet, one whose only
// configuration is its own legacy WireGuard profile.
TEST_F(ProtocolConfigsPageTlsTest, SharedEmptyAndLegacyServices) {
  // Both lists hold widget keys. The legacy case expects the same row key as a full service's
  // WireGuard file, although its profile comes from config_base64. In the last case both kinds
  // give korvel-client.ovpn, so the second row's key gets "#2" while the import keys differ by
  // kind.
  struct Case {
    const char* name;
    json::Json service;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  const std::vector<Case> cases = {
      {"a shared seat: its Draxo note, no IP family, no preparing text",
       json::Json{{"id", "svc-3001"}, {"vpn_tier", "shared"}, {"location", "Oslo, NO"},
                  {"protocols", json::Json::array({json::Json{{"id", "korvel-draxo"},
                                                          {"artefact_kinds", json::Json::array({"config_json"})}}})}},
       {ProtocolConfigsPage::kSharedInfoKey},
       {"ip-family-section", ProtocolConfigsPage::kPreparingKey, "protocol-files-korvel-draxo"}},
      {"nothing ready yet",
       json::Json{{"id", "svc-3002"}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"}},
       {ProtocolConfigsPage::kPreparingKey, "ip-family-section"},
       {ProtocolConfigsPage::kSharedInfoKey}},
      {"the legacy profile is a WireGuard file",
       json::Json{{"id", "svc-3003"}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"},
                  {"config_base64", base64(kWireGuardProfile)}},
       {"protocol-files-wireguard", kWireGuardFile, "config-import-wireguard-peer1_conf"},
       {ProtocolConfigsPage::kPreparingKey, "load-files-wireguard"}},
      {"an OpenVPN profile and its log form share one file name, each row its own keys",
       json::Json{{"id", "svc-3004"}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"},
                  {"protocols", json::Json::array({json::Json{{"id", "openvpn"},
                                                              {"artefacts", {{"client_ovpn", base64(kSafeOpenVpnProfile)},
                                                                             {"openvpn_log", base64(kSafeOpenVpnProfile)}}}}})}},
       {"protocol-file-openvpn/korvel-client.ovpn", "protocol-file-openvpn/korvel-client.ovpn#2",
        "config-import-openvpn-client_ovpn", "config-import-openvpn-openvpn_log"},
       {}},
  };
  ProtocolConfigsWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page is pushed on its own here, so nothing of a server settings page under it can
    // satisfy or spoil the key checks.
    ASSERT_TRUE(world.open(c.service));
    for (const std::string& k : c.shown) EXPECT_TRUE(world.shows(k)) << k;
    for (const std::string& k : c.hidden) EXPECT_FALSE(world.shows(k)) << k;
    // Waits until the page has gone; otherwise the next case could find this one's widgets and
    // pass or fail on them.
    ASSERT_TRUE(world.close());
  }
  // The loop compares keys only, so the shared seat is opened once more to check the wording of
  // its note.
  ASSERT_TRUE(world.open(cases[0].service));
  EXPECT_TRUE(world.showsText("shared_vpn_config_description"));
  EXPECT_TRUE(world.showsText("KorvelVPN DRAXO"));
  EXPECT_TRUE(world.showsText("shared_vpn_device_profile"));
}

}  // namespace
}  // namespace korvel::app
