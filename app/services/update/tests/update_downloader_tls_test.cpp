// The signed manifest and the installer download against the local HTTPS backend: good,
// tampered, replayed and old manifests; a cut transfer resumed with a range request on the
// mirror; a server that ignores the range; a tampered or overlong installer; the update
// check's offer.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/services/update/tests/update_world.h"
#include "lib/json/reader.h"
#include "app/services/update/failure/update_failure.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using korvel::testing::backend::RouteFault;

class UpdateDownloaderTest : public testing::UpdateWorld {
 protected:
  // The failure a task ended with; none when it succeeded.
  template <class T>
  std::optional<UpdateFailure> failureOf(toolkit::async::Task<T> task) {
    // Runs the task to its end and turns its exception into a value that a test can compare. An
    // exception of another type is not caught here, so it fails the test instead of passing as a
    // failure of the updater.
    toolkit::async::Future<T> f = task.future();
    EXPECT_TRUE(pump(f));
    try {
      (void)f.value();
      return std::nullopt;
    } catch (const UpdateFailureError& e) {
      return e.failure();
    }
  }
  ReleaseFile entryOf(const std::string& manifest) {
    // For manifests the test made itself: the optionals are dereferenced unchecked and `at` throws
    // without the key. The entry is returned by value, because the parsed manifest is a temporary
    // that ends with this statement.
    return ReleaseManifest::tryParse(*json::readBounded(manifest, 1 << 20))->files.at("KorvelVPN-Setup.exe");
  }
  static std::string contentOf(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, which the digest comparisons rely on. A
    // file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(UpdateDownloaderTest, AManifestSignedByTheTrustedKeyIsTakenFromTheBucket) {
  publishRelease("2.5.0+40", installerBytes(1000));
  const SignedManifest signedManifest = wait(downloader->fetchSignedManifest(false));
  EXPECT_EQ(signedManifest.source, "bucket");
  // publishRelease signs with the current time here, so the exact second is unknown and just the
  // lower bound can be checked.
  EXPECT_GE(signedManifest.signedAt, signer.createdAt());
  EXPECT_EQ(signedManifest.manifest.files.at("KorvelVPN-Setup.exe").version, "2.5.0+40");
  EXPECT_TRUE(requestsFor("/__builds/latest/release.json").empty()) << "the mirror is not needed";
}

TEST_F(UpdateDownloaderTest, ATamperedBucketManifestGivesWayToTheMirrorsSignedOne) {
  const std::string manifest = publishRelease("2.5.0", installerBytes(1000));
  // The bucket serves changed bytes under the genuine signature; the mirror the genuine ones.
  std::string tampered = manifest;
  // Both texts are five characters long and the result is still valid JSON. The signature is then
  // the one thing that can give the change away.
  tampered.replace(tampered.find("2.5.0"), 5, "9.9.9");
  routes().publish(kManifest, tampered);
  // This follows the bucket's publish so that the mirror ends up with the genuine text. The
  // signature was published once, by publishRelease, and the mirror serves it too.
  routes().publishOnMirror(kManifest, manifest);
  const SignedManifest signedManifest = wait(downloader->fetchSignedManifest(false));
  EXPECT_EQ(signedManifest.source, "mirror");
  EXPECT_EQ(*signedManifest.manifest.version, "2.5.0");
}

// One way to break a correctly published release. `arrange` receives the test, the routes and the
// manifest text, and `failure` holds both the kind and the reason expected.
struct ManifestFailureCase {
  std::string name;
  std::function<void(testing::UpdateWorld&, korvel::testing::backend::UpdateRoutes&, const std::string& manifest)>
      arrange;
  UpdateFailure failure;
  friend void PrintTo(const ManifestFailureCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from gtest's Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ManifestFailureTest : public UpdateDownloaderTest, public ::testing::WithParamInterface<ManifestFailureCase> {};

TEST_P(ManifestFailureTest, EndsWithItsFailureAndNothingOnDisk) {
  const ManifestFailureCase& c = GetParam();
  const std::string manifest = publishRelease("2.5.0", installerBytes(1000));
  // The good release is published first and then damaged, so each case differs from a working one
  // by its own change alone.
  c.arrange(*this, routes(), manifest);
  EXPECT_EQ(failureOf(downloader->fetchSignedManifest(false)), c.failure);
  // UpdateWorld creates the root directory but not this folder inside it. Its absence shows that a
  // failed manifest fetch created nothing there.
  EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestFailureTest,
    ::testing::Values(
        ManifestFailureCase{"signed_by_another_key",
                            [](auto&, auto& routes, const std::string& manifest) {
                              // The manifest stays genuine and the signature is well made, but by
                              // a key the updater does not trust.
                              const korvel::testing::backend::ReleaseSigner other;
                              routes.publish("/latest/release.json.asc", other.sign(manifest), "text/plain");
                            },
                            {UpdateFailureKind::integrity, "signature"}},
        ManifestFailureCase{"signature_missing_everywhere",
                            [](auto&, auto& routes, const std::string& manifest) {
                              // The extra space would break the signature, yet no signature is
                              // left to check. The expected result is therefore an unreachable
                              // manifest and not an integrity failure.
                              routes.publish("/latest/release.json", manifest + " ");
                              routes.withdraw("/latest/release.json.asc");
                            },
                            {UpdateFailureKind::network, "manifest_unreachable"}},
        ManifestFailureCase{"tampered_everywhere",
                            [](auto&, auto& routes, const std::string& manifest) {
                              // A trailing newline leaves the JSON with the same meaning. It must
                              // still fail, since the signature covers bytes and not content.
                              routes.publish("/latest/release.json", manifest + "\n");
                            },
                            {UpdateFailureKind::integrity, "signature"}},
        ManifestFailureCase{"trusted_key_text_holds_a_second_key",
                            [](auto&, auto&, const std::string&) {
                              const korvel::testing::backend::ReleaseSigner other;
                              // The current endpoints are copied, extended and set again, so the
                              // addresses and the transport stay as they were. UpdateWorld's
                              // TearDown resets them for the next test.
                              UpdateEndpoints endpoints = UpdateEndpoints::current();
                              endpoints.trustedPublicKey += other.publicKey();
                              UpdateEndpoints::set(endpoints);
                            },
                            {UpdateFailureKind::integrity, "signature"}},
        ManifestFailureCase{"nowhere",
                            [](auto&, auto& routes, const std::string&) { routes.withdraw("/latest/release.json"); },
                            {UpdateFailureKind::network, "manifest_unreachable"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(UpdateDownloaderTest, AReplayedOlderManifestIsRefusedOnceANewerOneWasAccepted) {
  // Signatures count whole seconds and none may predate the key: the newer one is made at
  // least a second after the key.
  ASSERT_TRUE(pumpUntil([&] { return std::time(nullptr) > static_cast<std::time_t>(signer.createdAt()); }));
  // The older manifest is made and signed now but published later. It carries the key's creation
  // second and the newer one the second after, and that one second is the whole difference in age.
  const std::string older = manifestFor("2.5.0", installerBytes(1000));
  const std::string olderAsc = signer.sign(older, signer.createdAt());
  publishRelease("2.6.0", installerBytes(1200), signer.createdAt() + 1);
  EXPECT_EQ(*wait(downloader->fetchSignedManifest(false)).manifest.version, "2.6.0");
  // The same manifest again is fine: it is not older.
  EXPECT_EQ(*wait(downloader->fetchSignedManifest(false)).manifest.version, "2.6.0");

  // A genuine but older release, served again by a bucket and a mirror someone controls.
  routes().publish(kManifest, older);
  // Text and signature are replaced together. The old pair verifies on its own, so its age is the
  // one reason left to refuse it.
  routes().publish(std::string(kManifest) + ".asc", olderAsc, "text/plain");
  EXPECT_EQ(failureOf(downloader->fetchSignedManifest(false)),
            (UpdateFailure{UpdateFailureKind::integrity, "replayed"}));
  // The first two fetches were answered by the bucket, so this single request belongs to the
  // refused one.
  EXPECT_EQ(requestsFor("/__builds/latest/release.json").size(), 1u) << "the mirror was asked too";
}

TEST_F(UpdateDownloaderTest, ADownloadCutShortIsResumedWithARangeFromTheMirror) {
  const std::string installer = installerBytes(300000);
  const ReleaseFile file = entryOf(publishRelease("2.5.0+40", installer));
  // Two fifths of 300000 is 120000, so the first transfer ends after 120000 bytes and the second
  // must ask for "bytes=120000-".
  const std::size_t cut = installer.size() * 2 / 5;
  routes().cutNextAfter(installerPath("2.5.0+40"), cut);
  std::vector<std::int64_t> progress;
  const std::string path = wait(downloader->download(
      file, UpdateCancel(), [&](std::int64_t received, std::int64_t) { progress.push_back(received); }, false));

  // The plus sign of the version becomes a dash in the file name. The first 12 digits of the
  // digest follow, so two builds with the same version but different bytes get different names.
  EXPECT_EQ(fs::path(path).filename(), "2.5.0-40-" + digestOf(installer).substr(0, 12) + "-KorvelVPN-Setup.exe");
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
  EXPECT_EQ(digestOf(contentOf(path)), digestOf(installer));
  EXPECT_FALSE(fs::exists(path + ".part"));
  const auto bucket = requestsFor(installerPath("2.5.0+40"));
  const auto mirror = requestsFor("/__builds" + installerPath("2.5.0+40"));
  // One request went to each place: the bucket was not tried again after the cut, and the mirror
  // needed a single answer for the rest.
  ASSERT_EQ(bucket.size(), 1u);
  ASSERT_EQ(mirror.size(), 1u);
  EXPECT_EQ(bucket[0].header("Range"), "");
  EXPECT_EQ(mirror[0].header("Range"), "bytes=" + std::to_string(cut) + "-") << "resumed where the cut left it";
  ASSERT_FALSE(progress.empty());
  // The count runs on over the resume. The mirror sends 180000 bytes, yet the last report is the
  // full 300000.
  EXPECT_EQ(progress.back(), static_cast<std::int64_t>(installer.size()));

  // The finished file answers the next download without any request.
  server->clearRequests();
  // A null progress callback is accepted.
  EXPECT_EQ(wait(downloader->download(file, UpdateCancel(), nullptr, false)), path);
  EXPECT_TRUE(requestsFor(installerPath("2.5.0+40")).empty());
}

TEST_F(UpdateDownloaderTest, APartialFileAsLongAsTheInstallerIsDroppedAndTheTransferStartsAtZero) {
  const std::string installer = installerBytes(50000);
  const ReleaseFile file = entryOf(publishRelease("2.5.0", installer));
  fs::create_directories(folder);
  const std::string part = folder + "/" + UpdateDownloader::fileNameFor(file) + ".part";
  // The partial file has 50010 bytes for an installer of 50000, so there is no remainder to ask
  // for. The stream is a temporary that closes at the end of this statement, before the download
  // looks at the file.
  std::ofstream(part, std::ios::binary) << std::string(installer.size() + 10, 'x');
  const std::string path = wait(downloader->download(file, UpdateCancel(), nullptr, false));
  EXPECT_EQ(digestOf(contentOf(path)), digestOf(installer));
  const auto sent = requestsFor(installerPath("2.5.0"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Range"), "");
}

// A server that answers more than the signed size: the transfer stops at that size, whether
// it sends the whole file (200) or the rest after a partial file (206), and what it left is
// removed.
TEST_F(UpdateDownloaderTest, ABodyLongerThanTheSignedSizeIsStoppedThereAndItsPartialFileRemoved) {
  const std::string installer = installerBytes(50000);
  const struct {
    const char* name;
    std::size_t partial;
  } cases[] = {{"whole file", 0}, {"resumed after a partial file", 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReleaseFile file = entryOf(publishRelease("2.5.0", installer));
    // Replaces the installer after the manifest was signed: the server now holds 51000 bytes while
    // the signed size stays 50000.
    routes().publish(installerPath("2.5.0"), installer + installerBytes(1000, 'z'), "application/octet-stream");
    fs::create_directories(folder);
    const std::string part = folder + "/" + UpdateDownloader::fileNameFor(file) + ".part";
    // The partial file is a true beginning of the installer. The server then has 31000 bytes left
    // to send where 30000 are allowed.
    if (c.partial > 0) std::ofstream(part, std::ios::binary) << installer.substr(0, c.partial);
    // Both cases use the same path, so the earlier requests are cleared to keep the count below at
    // one for each case.
    server->clearRequests();
    std::int64_t most = 0;
    EXPECT_EQ(failureOf(downloader->download(
                  file, UpdateCancel(), [&](std::int64_t received, std::int64_t) { most = std::max(most, received); },
                  false)),
              (UpdateFailure{UpdateFailureKind::integrity, "size"}));
    // `most` is the highest count reported, and it may reach 50000 but not pass it.
    EXPECT_LE(most, file.bytes) << "nothing past the signed size was written";
    EXPECT_FALSE(fs::exists(part));
    const auto sent = requestsFor(installerPath("2.5.0"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Range"), c.partial > 0 ? "bytes=" + std::to_string(c.partial) + "-" : "");
  }
}

TEST_F(UpdateDownloaderTest, AnInstallerWhoseDigestDiffersIsDeletedAndRefused) {
  const std::string installer = installerBytes(50000);
  const ReleaseFile file = entryOf(publishRelease("2.5.0", installer));
  std::string evil = installer;
  // One byte changes and the length does not, so the size check can't catch it and the digest has
  // to.
  evil[100] ^= 0x55;
  routes().publish(installerPath("2.5.0"), evil, "application/octet-stream");
  EXPECT_EQ(failureOf(downloader->download(file, UpdateCancel(), nullptr, false)),
            (UpdateFailure{UpdateFailureKind::integrity, "sha256"}));
  EXPECT_TRUE(fs::is_empty(folder)) << "neither the file nor its partial file stays";
}

TEST_F(UpdateDownloaderTest, PruneKeepsOnlyTheExpectedFileAndItsPartialFile) {
  // A directory is among the leftovers, so pruning has to remove folders as well as files.
  fs::create_directories(folder + "/old-folder");
  for (const char* name : {"keep.exe", "keep.exe.part", "2.4.0-aaaaaaaaaaaa-KorvelVPN-Setup.exe"}) {
    std::ofstream(folder + "/" + name) << "x";
  }
  // Just the finished name is passed. The partial file survives because its name is the same with
  // ".part" added.
  downloader->prune(std::string("keep.exe"));
  std::set<std::string> left;
  // Directory iteration has no fixed order, so the names are gathered in a set before they are
  // compared.
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"keep.exe", "keep.exe.part"}));
  // Without an expected file nothing is kept. The folder itself remains, as is_empty would throw
  // on a missing path.
  downloader->prune(std::nullopt);
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace korvel::app
