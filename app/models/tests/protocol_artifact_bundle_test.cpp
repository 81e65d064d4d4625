#include "app/models/protocol_artifact_bundle.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

Json file(const std::string& kind, const std::string& name, const std::string& text = "content") {
  return Json{{"kind", kind},
              {"content_base64", crypto::base64Encode(crypto::asBytes(text))},
              {"media_type", "text/plain"},
              {"file_name", name},
              {"sha256", crypto::sha256Hex(crypto::asBytes(text))}};
}

Json files(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(file("part" + std::to_string(i), "part" + std::to_string(i) + ".txt"));
  return list;
}

std::optional<ProtocolArtifactBundle> bundleOf(const Json& entry) { return ProtocolArtifactBundle::fromProtocolJson(entry); }

TEST(ProtocolArtifactBundle, Validity) {
  struct Case {
    const char* name;
    Json entry;
    bool valid;
  };
  const Case cases[] = {
      {"one artefact", Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", files(1)}}}}, true},
      {"32 artefacts", Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", files(32)}}}}, true},
      {"no artefacts", Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", files(0)}}}}, false},
      {"33 artefacts", Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", files(33)}}}}, false},
      {"file names that differ only in letter case",
       Json{{"artifacts", Json::array({file("a", "Same.txt"), file("b", "same.TXT")})}, {"artifact_contract_version", "1"}},
       false},
      {"two artefacts of one kind",
       Json{{"artifacts", Json::array({file("a", "a.txt"), file("a", "b.txt")})}, {"artifact_contract_version", "1"}},
       false},
      {"an element that is no object",
       Json{{"artifacts", Json::array({file("a", "a.txt"), "b"})}, {"artifact_contract_version", "1"}}, false},
      {"an unsupported schema", Json{{"client_artifact_bundle", {{"schema_version", "2"}, {"artifacts", files(1)}}}},
       false},
      {"contract v1 and bundle schema 1",
       Json{{"artifact_contract_version", "v1"}, {"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", files(1)}}}},
       true},
      {"disagreeing versions",
       Json{{"artifact_contract_version", "1"}, {"client_artifact_bundle", {{"schema_version", "2"}, {"artifacts", files(1)}}}},
       false},
      {"a declared version without artefacts", Json{{"artifact_contract_version", "1"}, {"artefacts", {{"peer1_conf", "eA=="}}}},
       false},
      {"artefacts under files", Json{{"artifact_bundle", {{"schema_version", "1"}, {"files", files(2)}}}}, true},
  };
  for (const Case& c : cases) {
    const std::optional<ProtocolArtifactBundle> bundle = bundleOf(c.entry);
    ASSERT_TRUE(bundle) << c.name;
    EXPECT_EQ(bundle->isValid(), c.valid) << c.name;
    EXPECT_EQ(bundle->verifiedArtifacts().size(), c.valid ? bundle->artifacts().size() : 0u) << c.name;
  }
}

TEST(ProtocolArtifactBundle, WhatDeclaresABundle) {
  EXPECT_FALSE(bundleOf(Json{{"id", "wireguard"}, {"artefacts", {{"peer1_conf", "eA=="}}}}));
  EXPECT_FALSE(bundleOf(Json{{"id", "wireguard"}}));
  // A version key present with null counts as the text "null", and declares.
  const auto nullVersion = bundleOf(Json{{"artifact_schema_version", nullptr}});
  ASSERT_TRUE(nullVersion);
  EXPECT_EQ(nullVersion->schemaVersion(), "null");
  EXPECT_TRUE(nullVersion->artifacts().empty());
  // A bundle key present with null declares an empty bundle.
  const auto nullBundle = bundleOf(Json{{"client_artifacts", nullptr}});
  ASSERT_TRUE(nullBundle);
  EXPECT_FALSE(nullBundle->isValid());
  // Disagreeing versions of the entry itself give the mismatch bundle.
  const auto mismatch = bundleOf(Json{{"artifact_contract_version", "1"}, {"artifact_schema_version", "2"}});
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->schemaVersion(), "__version_mismatch__");
  // A list under the flat key is a bundle without a version, so it is not valid.
  const auto flatList = bundleOf(Json{{"artefacts", files(1)}});
  ASSERT_TRUE(flatList);
  EXPECT_EQ(flatList->artifacts().size(), 1u);
  EXPECT_FALSE(flatList->isValid());
}

TEST(ProtocolArtifactBundle, AnObjectOfObjectsUnderTheFlatKeyIsABundleByKind) {
  // No version key declared a bundle, so the flat key is read as one.
  Json unnamed = file("", "korvel-peer1.conf");
  unnamed.erase("kind");
  const Json entry{{"artefacts", {{"peer1_conf", unnamed}, {"return_txt", file("return_txt", "r.txt")}, {"bad", 5}}}};
  const std::optional<ProtocolArtifactBundle> bundle = bundleOf(entry);
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->artifacts().size(), 3u);
  EXPECT_EQ(bundle->artifacts()[0].kind(), "peer1_conf");
  EXPECT_EQ(bundle->artifacts()[1].kind(), "return_txt");
  EXPECT_EQ(bundle->artifacts()[2].kind(), "__invalid_2");
  // With no version the bundle has no supported schema: it is never valid, so the entry's
  // flat artefacts are not used either.
  EXPECT_FALSE(bundle->isValid());
  Json good = entry;
  good["artefacts"].erase("bad");
  EXPECT_FALSE(bundleOf(good)->isValid());
}

// Once a version key declared a bundle the flat key is not read at all: a list there is not
// the bundle's, and the entry's bundle is the empty one, which is never valid.
TEST(ProtocolArtifactBundle, AVersionWithoutABundleKeyLeavesTheFlatKeyUnread) {
  Json list = Json::array({file("peer1_conf", "korvel-peer1.conf")});
  const std::optional<ProtocolArtifactBundle> declared =
      bundleOf(Json{{"artifact_contract_version", "1"}, {"artefacts", list}});
  ASSERT_TRUE(declared);
  EXPECT_TRUE(declared->artifacts().empty());
  EXPECT_FALSE(declared->isValid());

  const std::optional<ProtocolArtifactBundle> flatList = bundleOf(Json{{"artefacts", list}});
  ASSERT_TRUE(flatList);
  EXPECT_EQ(flatList->artifacts().size(), 1u);
}

TEST(ProtocolArtifactBundle, VerifiedBytesAreBoundedPerBundle) {
  // Three artefacts of 8 MiB each: each within its own bound, 24 MiB together.
  const std::string big(8 * 1024 * 1024, 'x');
  Json list = Json::array();
  for (int i = 0; i < 3; ++i) list.push_back(file("big" + std::to_string(i), "big" + std::to_string(i) + ".txt", big));
  const auto three = bundleOf(Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", list}}}});
  ASSERT_TRUE(three);
  EXPECT_FALSE(three->isValid());
  list.erase(2);
  const auto two = bundleOf(Json{{"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", list}}}});
  EXPECT_TRUE(two->isValid());
}

TEST(ProtocolArtifactBundle, WritesWhatItReadsBack) {
  const auto bundle = bundleOf(Json{{"client_artifact_bundle", {{"schema_version", "v1"}, {"artifacts", files(2)}}}});
  ASSERT_TRUE(bundle);
  const Json written = bundle->toJson();
  EXPECT_EQ(written.begin().key(), "schema_version");
  const auto back = bundleOf(Json{{"client_artifact_bundle", written}});
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *bundle);
}

}  // namespace
}  // namespace korvel::app
