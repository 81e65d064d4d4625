#include "platform/toolkit/channels/method_codec.h"

#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/tests/test_support.h"

#include <gtest/gtest.h>

namespace korvel::toolkit::channels {
namespace {

using testing::hex;
using testing::toHex;

const StandardMethodCodec& codec() { return *StandardMethodCodec::shared(); }

TEST(StandardMethodCodec, CallsRoundTripWithAnyArgument) {
  for (const MethodCall& call : {
           MethodCall("status"),
           MethodCall("getAppIcon", EncodableMap{{"packageName", "C:\\a.exe"}, {"size", 32}}),
           MethodCall("saveArtifact", EncodableMap{{"bytes", Bytes{1, 2, 3}}, {"n", 0.5}}),
           MethodCall("", EncodableList{1, std::int64_t{2}}),
       }) {
    DecodeResult<MethodCall> decoded = codec().decodeMethodCall(codec().encodeMethodCall(call));
    ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
    EXPECT_EQ(decoded.value(), call);
  }
}

TEST(StandardMethodCodec, EnvelopesHaveTheDocumentedBytes) {
  EXPECT_EQ(toHex(codec().encodeMethodCall(MethodCall("go", 1))), "07 02 67 6f 03 01 00 00 00");
  EXPECT_EQ(toHex(codec().encodeSuccessEnvelope(true)), "00 01");
  EXPECT_EQ(toHex(codec().encodeErrorEnvelope("E", "m", nullptr)), "01 07 01 45 07 01 6d 00");
  EXPECT_EQ(toHex(codec().encodeErrorEnvelope("E", std::nullopt, 2)),
            "01 07 01 45 00 03 02 00 00 00");
  EXPECT_TRUE(codec().encodeNotImplemented().empty());
  // A double inside an envelope is aligned from the envelope's start.
  EXPECT_EQ(toHex(codec().encodeSuccessEnvelope(1.0)),
            "00 06 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f");
}

TEST(StandardMethodCodec, EnvelopesDecodeToTheirOutcome) {
  const std::vector<std::pair<Bytes, MethodOutcome>> cases = {
      {codec().encodeSuccessEnvelope(EncodableMap{{"ok", true}}),
       MethodOutcome::success(EncodableMap{{"ok", true}})},
      {codec().encodeSuccessEnvelope(nullptr), MethodOutcome::success()},
      {codec().encodeErrorEnvelope("INVALID_ARGS", "Expected map arguments", nullptr),
       MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {codec().encodeErrorEnvelope("X", std::nullopt, EncodableList{1}),
       MethodOutcome::error("X", std::nullopt, EncodableList{1})},
      {Bytes{}, MethodOutcome::notImplemented()},
  };
  for (const auto& [bytes, expected] : cases) {
    DecodeResult<MethodOutcome> decoded = codec().decodeEnvelope(bytes);
    ASSERT_TRUE(decoded.ok()) << toHex(bytes) << ": " << decoded.error().describe();
    EXPECT_EQ(decoded.value(), expected) << decoded.value().debugString();
  }
}

TEST(StandardMethodCodec, MalformedEnvelopesAreErrors) {
  for (const char* bytes : {
           "02 00",                    // unknown envelope kind
           "00",                       // success without a value
           "00 00 00",                 // success with a trailing byte
           "00 05",                    // success with a bad value
           "01",                       // error without a code
           "01 03 01 00 00 00 00 00",  // error code not a string
           "01 07 01 45 03 01 00 00 00 00",  // error message neither string nor null
           "01 07 01 45 00",           // error without details
           "01 07 01 45 00 00 00",     // error with a trailing byte
       }) {
    EXPECT_FALSE(codec().decodeEnvelope(hex(bytes)).ok()) << bytes;
  }
}

TEST(StandardMethodCodec, MalformedCallsAreErrors) {
  for (const char* bytes : {
           "",                 // nothing
           "03 01 00 00 00 00",  // name not a string
           "07 02 67 6f",      // no argument value
           "07 02 67 6f 00 00",  // trailing byte
           "07 02 67 ff 00",   // name not UTF-8
       }) {
    EXPECT_FALSE(codec().decodeMethodCall(hex(bytes)).ok()) << bytes;
  }
}

TEST(MethodOutcome, ValueOrThrowKeepsTheKindsApart) {
  EXPECT_EQ(MethodOutcome::success(5).valueOrThrow("c", "m"), EncodableValue(5));
  try {
    MethodOutcome::error("BUSY", "Try later", 7).valueOrThrow("c", "m");
    FAIL() << "no throw";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "BUSY");
    EXPECT_EQ(e.errorMessage(), "Try later");
    EXPECT_EQ(e.details(), EncodableValue(7));
    EXPECT_EQ(e.toString(), "ChannelError: BUSY: Try later");
  }
  EXPECT_THROW(MethodOutcome::notImplemented().valueOrThrow("c", "m"), MethodNotImplemented);
  EXPECT_THROW(MethodOutcome::noHandler().valueOrThrow("c", "m"), MissingChannelHandler);
}

}  // namespace
}  // namespace korvel::toolkit::channels
