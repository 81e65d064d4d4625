// The down status of a split exit as the service record carries it: what reads as a status,
// what reads as none, and the record written back.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/split_exit_status.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// One record to read and the expected outcome. When a status is expected, the vector holds exactly
// two texts, the entry first and the via second.
struct ReadCase {
  const char* name;
  const char* json;
  // Empty: no status.
  std::optional<std::vector<std::string>> entryVia;
  // The default lets cases that expect false leave the field out.
  bool othersExit = false;
};

TEST(SplitExitStatus, ReadsOnlyADownStateWithAnEntry) {
  // The entry and the via are trimmed, and a missing or blank via takes the entry's value. The
  // state gets no such tolerance: it must be exactly "down" in small letters. A blank entry counts
  // as missing and leaves no status.
  const std::vector<ReadCase> cases = {
      {"entry trimmed, empty via is the entry", R"({"state":"down","entry":"  77 ","via":""})",
       std::vector<std::string>{"77", "77"}},
      {"absent via is the entry", R"({"state":"down","entry":"77"})", std::vector<std::string>{"77", "77"}},
      {"numbers in their text form", R"({"state":"down","entry":77,"via":78})", std::vector<std::string>{"77", "78"}},
      {"a named via", R"({"state":"down","entry":"5","via":" 6 ","others_exit":true})",
       std::vector<std::string>{"5", "6"}, true},
      {"others_exit as a text is false", R"({"state":"down","entry":"5","others_exit":"true"})",
       std::vector<std::string>{"5", "5"}},
      {"empty entry", R"({"state":"down","entry":"  "})", std::nullopt},
      {"null entry", R"({"state":"down","entry":null})", std::nullopt},
      {"no entry", R"({"state":"down"})", std::nullopt},
      {"another state", R"({"state":"up","entry":"5"})", std::nullopt},
      {"state in capitals", R"({"state":"DOWN","entry":"5"})", std::nullopt},
      {"not an object", R"(["down"])", std::nullopt},
      {"null", "null", std::nullopt},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SplitExitStatus> status = SplitExitStatus::fromJson(json::parse(c.json).value());
    // A mismatch ends the test here, so after this line both sides are set or both are empty. The
    // check below then guards the reads of status and of entryVia alike.
    ASSERT_EQ(status.has_value(), c.entryVia.has_value());
    if (!status) continue;
    EXPECT_EQ(status->entry(), (*c.entryVia)[0]);
    EXPECT_EQ(status->via(), (*c.entryVia)[1]);
    EXPECT_EQ(status->othersExit(), c.othersExit);
  }
}

TEST(SplitExitStatus, WritesOthersExitOnlyWhenSetAndReadsBackTheSame) {
  // The via was not sent but is written out as "5". others_exit is left out when false, because an
  // absent key reads back as false.
  const SplitExitStatus rules = *SplitExitStatus::fromJson(json::parse(R"({"state":"down","entry":"5"})").value());
  EXPECT_EQ(rules.toJson(), json::parse(R"({"state":"down","entry":"5","via":"5"})").value());
  const SplitExitStatus others =
      *SplitExitStatus::fromJson(json::parse(R"({"state":"down","entry":"5","via":"6","others_exit":true})").value());
  EXPECT_EQ(others.toJson(), json::parse(R"({"state":"down","entry":"5","via":"6","others_exit":true})").value());
  EXPECT_EQ(SplitExitStatus::fromJson(others.toJson()), others);
}

}  // namespace
}  // namespace korvel::app
