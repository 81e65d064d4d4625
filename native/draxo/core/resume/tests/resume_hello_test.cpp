#include <gtest/gtest.h>

#include "lib/crypto/hex.h"
#include "native/draxo/core/resume/resume_hello.h"
#include "native/draxo/core/resume/tests/resume_test_support.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo::resumetest {
namespace {

const std::string kSession = "00112233445566778899aabbccddeeff";

Limits selectionOf() {
  Limits l = DefaultLimits();
  l.Features.push_back("carrier-resume-v1");
  l.RequiredFeatures.clear();
  l.MaxFlows = 64;
  l.ConnectionWindow = 1048576;
  l.StreamWindow = 262144;
  l.MaxStreamWindow = 262144;
  l.SessionID = kSession;
  return l;
}

asio::awaitable<runtime::Error> exchange(std::shared_ptr<runtime::Conn> carrier, Limits selection) {
  co_return co_await resumeExchange(*carrier, std::move(selection));
}

asio::awaitable<runtime::Result<Frame>> readHandshakeFrame(std::shared_ptr<runtime::Conn> end) {
  co_return co_await ReadFrame(*end, HardMaxPayload, false);
}

asio::awaitable<runtime::Error> sendFrame(std::shared_ptr<runtime::Conn> end, Frame frame) {
  co_return co_await WriteFrame(*end, frame);
}

Frame settingsFrame(const Limits& l) {
  const std::string doc = l.marshalJSON();
  return Frame{Type::Settings, 0, 0, PayloadBuffer::copyOf(crypto::asBytes(doc))};
}

using ResumeHelloTest = ResumeFixture;

TEST_F(ResumeHelloTest, HelloNamesTheSessionToResumeAndAnswerGetsReady) {
  auto result = run(exchange(pipe.first, selectionOf()));
  auto hello = run(readHandshakeFrame(peer));
  ASSERT_TRUE(hello.ready() && *hello.value());
  const Frame frame = **hello.value();
  EXPECT_EQ(frame.Type, Type::Hello);
  EXPECT_EQ(frame.FlowID, 0u);
  EXPECT_EQ(frame.Flags, 0u);
  EXPECT_EQ(crypto::toString(frame.Payload.view()),
            R"({"resume_id":"00112233445566778899aabbccddeeff","protocol":"korvel-draxo","major":1,"minor":0,)"
            R"("features":["tcp","udp","ipv6","routed-icmp","exit-hint-v1","carrier-resume-v1"],)"
            R"("required_features":["carrier-resume-v1"],"max_payload":65535,"max_tcp_data":16384,)"
            R"("max_datagram":65507,"max_flows":64,"connection_window":1048576,"stream_window":262144,)"
            R"("max_stream_window":262144})");

  run(sendFrame(peer, settingsFrame(selectionOf())));
  auto ready = run(readHandshakeFrame(peer));
  ASSERT_TRUE(ready.ready() && *ready.value());
  EXPECT_EQ((*ready.value())->Type, Type::Ready);
  EXPECT_EQ(crypto::hexEncode((*ready.value())->Payload.view()), kSession);
  ASSERT_TRUE(result.ready());
  EXPECT_FALSE(*result.value());
}

TEST_F(ResumeHelloTest, RefusalsAndWrongAnswers) {
  struct Case {
    const char* name;
    std::function<Frame()> answer;
    std::function<bool(const runtime::Error&)> expected;
  };
  const std::vector<Case> cases = {
      {"session unavailable", [] { return Frame{Type::SessionError, 0, 0, PayloadBuffer::copyOf(codePayload(SessionUnavailable))}; },
       [](const runtime::Error& e) { return codeOf(e) == SessionUnavailable; }},
      {"another session id",
       [] {
         Limits l = selectionOf();
         l.SessionID = "ffeeddccbbaa99887766554433221100";
         return settingsFrame(l);
       },
       [](const runtime::Error& e) { return runtime::is(e, ErrProtocol()); }},
      {"a raised limit",
       [] {
         Limits l = selectionOf();
         l.ConnectionWindow *= 2;
         return settingsFrame(l);
       },
       [](const runtime::Error& e) { return codeOf(e) == ProtocolError; }},
      {"a ping first", [] { return Frame{Type::Ping, 0, 0, PayloadBuffer::copyOf(counterPayload(1))}; },
       [](const runtime::Error& e) { return runtime::is(e, ErrProtocol()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipe = runtime::makePipe(rt);
    peer = pipe.second;
    auto result = run(exchange(pipe.first, selectionOf()));
    (void)run(readHandshakeFrame(peer));
    run(sendFrame(peer, c.answer()));
    ASSERT_TRUE(result.ready());
    EXPECT_TRUE(c.expected(*result.value())) << *result.value();
  }
}

}  // namespace
}  // namespace korvel::core::draxo::resumetest
