#include "lib/ssh/wire.h"

#include "lib/ssh/ssh_error.h"

#include "lib/ssh/tests/test_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvel::ssh {
namespace {

using testing::hex;

// The encodings of RFC 4251 section 5, including its mpint examples.
struct EncodingCase {
  const char* name;
  std::function<void(WireWriter&)> write;
  const char* wire;
};

TEST(WireTest, WritesTheDataTypesAsTheRfcEncodesThem) {
  const EncodingCase cases[] = {
      {"byte", [](WireWriter& w) { w.byte(0x5e); }, "5e"},
      {"boolean", [](WireWriter& w) { w.boolean(true).boolean(false); }, "0100"},
      {"uint32", [](WireWriter& w) { w.uint32(0x29b7f4aa); }, "29b7f4aa"},
      {"uint64", [](WireWriter& w) { w.uint64(0x0102030405060708); }, "0102030405060708"},
      {"string", [](WireWriter& w) { w.string("testing"); }, "0000000774657374696e67"},
      {"empty string", [](WireWriter& w) { w.string(""); }, "00000000"},
      {"mpint zero", [](WireWriter& w) { w.mpint(Bytes{}); }, "00000000"},
      {"mpint zero with leading zeros", [](WireWriter& w) { w.mpint(Bytes{0, 0}); }, "00000000"},
      {"mpint 9a378f9b2e332a7", [](WireWriter& w) { w.mpint(hex("09a378f9b2e332a7")); }, "0000000809a378f9b2e332a7"},
      {"mpint 80", [](WireWriter& w) { w.mpint(Bytes{0x80}); }, "000000020080"},
      {"name-list empty", [](WireWriter& w) { w.nameList({}); }, "00000000"},
      {"name-list", [](WireWriter& w) { w.nameList({"zlib", "none"}); }, "000000097a6c69622c6e6f6e65"},
  };
  for (const auto& c : cases) {
    WireWriter w;
    c.write(w);
    EXPECT_EQ(w.bytes(), hex(c.wire)) << c.name;
  }
}

TEST(WireTest, ReadsBackWhatWasWritten) {
  WireWriter w;
  w.byte(7).boolean(true).uint32(0xdeadbeef).uint64(0x1122334455667788).string("abc").mpint(hex("80ff")).nameList(
      {"a@b.c", "d-e"});
  WireReader r(w.bytes());
  EXPECT_EQ(r.byte(), 7);
  EXPECT_TRUE(r.boolean());
  EXPECT_EQ(r.uint32(), 0xdeadbeefu);
  EXPECT_EQ(r.uint64(), 0x1122334455667788u);
  EXPECT_EQ(r.text(), "abc");
  const ByteView magnitude = r.mpint();
  EXPECT_EQ(Bytes(magnitude.begin(), magnitude.end()), hex("80ff"));
  EXPECT_EQ(r.nameList(), (std::vector<std::string>{"a@b.c", "d-e"}));
  EXPECT_FALSE(r.finish("sample"));
}

TEST(WireTest, BooleanAcceptsAnyNonZeroByte) {
  const Bytes data{0x02};
  WireReader r(data);
  EXPECT_TRUE(r.boolean());
}

// Each input is refused by the read named, and the failure is sticky and reported as a
// malformed message.
struct RefusalCase {
  const char* name;
  const char* wire;
  std::function<void(WireReader&)> read;
};

TEST(WireTest, RefusesMalformedValues) {
  const RefusalCase cases[] = {
      {"uint32 short", "000000", [](WireReader& r) { r.uint32(); }},
      {"uint64 short", "00000000000000", [](WireReader& r) { r.uint64(); }},
      {"string longer than input", "0000000561626364", [](WireReader& r) { r.string(); }},
      {"huge string length", "ffffffff00", [](WireReader& r) { r.string(); }},
      {"mpint negative", "0000000180", [](WireReader& r) { r.mpint(); }},
      {"mpint needless zero", "000000020001", [](WireReader& r) { r.mpint(); }},
      {"mpint lone zero byte", "0000000100", [](WireReader& r) { r.mpint(); }},
      {"name-list empty name", "00000003612c2c", [](WireReader& r) { r.nameList(); }},
      {"name-list trailing comma", "00000002612c", [](WireReader& r) { r.nameList(); }},
      {"name-list space", "00000003612062", [](WireReader& r) { r.nameList(); }},
      {"name-list control byte", "00000002610a", [](WireReader& r) { r.nameList(); }},
      {"byte past end", "", [](WireReader& r) { r.byte(); }},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.wire);
    WireReader r(data);
    c.read(r);
    EXPECT_TRUE(r.failed()) << c.name;
    EXPECT_EQ(r.uint32(), 0u) << c.name << ": reads after a failure answer zero";
    auto err = r.finish("case");
    EXPECT_TRUE(isSsh(err, SshErrorKind::malformedMessage)) << c.name;
  }
}

TEST(WireTest, FinishRefusesTrailingBytes) {
  const Bytes data = hex("0000000100ff");
  WireReader r(data);
  EXPECT_EQ(r.uint32(), 1u);
  EXPECT_FALSE(r.error("x"));
  EXPECT_TRUE(isSsh(r.finish("x"), SshErrorKind::malformedMessage));
}

TEST(WireTest, WriterRefusesInvalidNames) {
  WireWriter w;
  EXPECT_THROW(w.nameList({"ok", ""}), std::invalid_argument);
  EXPECT_THROW(w.nameList({"a,b"}), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::ssh
