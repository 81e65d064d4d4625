#include "native/draxo/quality/reply.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel::core::quality {
namespace {

struct Values {
  int carriers = 0;
  std::string stages;
  std::string lastError;
  std::int64_t linkDrops = 0;
  std::string metrics;
};

struct FixedSource final : Source {
  explicit FixedSource(Values v) : values(std::move(v)) {}
  Values values;

  int Carriers() const override { return values.carriers; }
  std::string ConnectStages() const override { return values.stages; }
  std::string LastError() const override { return values.lastError; }
  std::int64_t LinkDrops() const override { return values.linkDrops; }
  std::string Metrics() const override { return values.metrics; }
};

struct ReplyCase {
  const char* name;
  Values source;
  std::string want;
};

TEST(QualityReplyTest, NoSourceIsNotLive) { EXPECT_EQ(Reply(nullptr), R"({"live":false})"); }

TEST(QualityReplyTest, Table) {
  const std::string longError(200, 'e');
  const ReplyCase cases[] = {
      {"bare", {}, R"({"live":true,"link_drops":0,"carriers":0})"},
      {"all members in order",
       {.carriers = 3, .stages = R"({"dial":12})", .lastError = "DRAXO_NATIVE_PACKET_WRITE", .linkDrops = 9,
        .metrics = R"({"rtt_ms":40})"},
       R"({"live":true,"metrics":"{\"rtt_ms\":40}","stages":"{\"dial\":12}","link_drops":9,"carriers":3,)"
       R"("last_error":"DRAXO_NATIVE_PACKET_WRITE"})"},
      {"negative drops and carriers", {.carriers = -4, .linkDrops = std::numeric_limits<std::int64_t>::min()},
       R"({"live":true,"link_drops":0,"carriers":0})"},
      {"carriers clamped", {.carriers = 5000}, R"({"live":true,"link_drops":0,"carriers":1024})"},
      {"carriers at the bound", {.carriers = 1024}, R"({"live":true,"link_drops":0,"carriers":1024})"},
      {"error cut at 160 bytes", {.lastError = longError},
       R"({"live":true,"link_drops":0,"carriers":0,"last_error":")" + std::string(160, 'e') + R"("})"},
      {"metrics at the bound kept", {.metrics = std::string(65536, '1')},
       R"({"live":true,"metrics":")" + std::string(65536, '1') + R"(","link_drops":0,"carriers":0})"},
      {"metrics over the bound left out", {.metrics = std::string(65537, '1')},
       R"({"live":true,"link_drops":0,"carriers":0})"},
      {"stages at the bound kept", {.stages = std::string(8192, '2')},
       R"({"live":true,"stages":")" + std::string(8192, '2') + R"(","link_drops":0,"carriers":0})"},
      {"stages over the bound left out", {.stages = std::string(8193, '2')},
       R"({"live":true,"link_drops":0,"carriers":0})"},
  };
  for (const ReplyCase& c : cases) {
    FixedSource source(c.source);
    EXPECT_EQ(Reply(&source), c.want) << c.name;
  }
}

TEST(QualityReplyTest, ErrorCutInsideAMultiByteCharacter) {
  FixedSource source({.lastError = std::string(159, 'x') + "\xc3\xa9" + "tail"});  // é straddles byte 160
  const std::string reply = Reply(&source);
  EXPECT_EQ(reply, R"({"live":true,"link_drops":0,"carriers":0,"last_error":")" + std::string(159, 'x') +
                       "\xef\xbf\xbd" + R"("})");
}

}  // namespace
}  // namespace korvel::core::quality
