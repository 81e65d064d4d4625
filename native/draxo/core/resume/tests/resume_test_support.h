#pragma once

// A resumable stream under test over in-memory pipes on virtual time: the test plays the
// peer on the far end of each carrier, reading and writing records byte by byte, and
// decides what every redial answers.

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/resume/resume.h"
#include "native/draxo/core/resume/resume_record.h"
#include "native/draxo/core/wire/frame.h"

namespace korvel::core::draxo::resumetest {

using namespace std::chrono_literals;

struct Record {
  std::uint64_t offset = 0;
  std::uint64_t ack = 0;
  std::string payload;
};

inline crypto::Bytes recordBytes(std::uint64_t offset, std::uint64_t ack, const std::string& payload,
                                 std::uint32_t length) {
  crypto::Bytes out;
  const auto header = encodeResumeHeader({offset, ack, length});
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline asio::awaitable<runtime::Result<Record>> readRecord(std::shared_ptr<runtime::Conn> end) {
  std::array<std::uint8_t, resumeHeaderSize> head{};
  if (auto failed = co_await readFull(*end, head)) co_return failed;
  const resumeRecordHeader header = decodeResumeHeader(head);
  std::vector<std::uint8_t> payload(header.length);
  if (auto failed = co_await readFull(*end, payload)) co_return failed;
  co_return Record{header.offset, header.ack, std::string(payload.begin(), payload.end())};
}

inline asio::awaitable<runtime::Error> writeBytes(std::shared_ptr<runtime::Conn> end, crypto::Bytes bytes) {
  co_return co_await writeAll(*end, bytes);
}

inline asio::awaitable<runtime::IoResult> writeText(std::shared_ptr<resumeStream> s, std::string text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  co_return co_await s->write(bytes);
}

struct ReadText {
  runtime::IoResult result;
  std::string text;
};

inline asio::awaitable<ReadText> readText(std::shared_ptr<resumeStream> s, std::size_t size) {
  std::vector<std::byte> buffer(size);
  runtime::IoResult result = co_await s->read(buffer);
  std::string text(result.bytes, '\0');
  for (std::size_t i = 0; i < result.bytes; ++i) text[i] = static_cast<char>(buffer[i]);
  co_return ReadText{result, text};
}

// A text of `size` bytes that shows where any byte came from.
inline std::string patternText(std::size_t size, std::size_t from = 0) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (from + i) % 23);
  return out;
}

// What the stream's redials got: each redial takes the next answer the test queued (a
// carrier or an error) or waits until one is queued.
struct RedialScript {
  runtime::Runtime* rt = nullptr;
  std::deque<runtime::Result<std::shared_ptr<runtime::Conn>>> answers;
  std::vector<time::MonoTime> calls;
  runtime::Broadcast queued;
};

inline asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> scriptedRedial(
    std::shared_ptr<RedialScript> script, runtime::CancelToken token) {
  script->calls.push_back(script->rt->now());
  while (script->answers.empty()) {
    auto waiting = script->queued.waitChange(script->queued.generation(), token);
    runtime::Result<std::uint64_t> changed = co_await std::move(waiting);
    if (!changed) co_return changed.error();
  }
  auto answer = std::move(script->answers.front());
  script->answers.pop_front();
  co_return answer;
}

class ResumeFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  std::shared_ptr<RedialScript> script = std::make_shared<RedialScript>();
  runtime::PipeEnds pipe = runtime::makePipe(rt);
  // The peer's end of the carrier attached now.
  std::shared_ptr<runtime::Conn> peer = pipe.second;
  std::shared_ptr<resumeStream> stream;

  void SetUp() override { script->rt = &rt; }
  void TearDown() override {
    if (stream) stream->close();
    parent.cancel();
    clock.runUntilIdle();
  }

  void idle() { clock.runUntilIdle(); }

  void open(std::size_t limit = 65536) {
    auto redial = [script = script](runtime::CancelToken token) { return scriptedRedial(script, std::move(token)); };
    stream = newResumeStream(rt, parent.token, pipe.first, limit, redial);
    idle();
  }

  // Queues the answer of the next redial: a fresh carrier, whose far end becomes `peer`.
  void answerWithCarrier() {
    pipe = runtime::makePipe(rt);
    peer = pipe.second;
    script->answers.push_back(pipe.first);
    script->queued.notify();
    idle();
  }
  void answerWithError(runtime::Error err) {
    script->answers.push_back(std::move(err));
    script->queued.notify();
    idle();
  }

  template <class T>
  runtime::testing::Outcome<T> run(asio::awaitable<T> task) {
    auto outcome = runtime::testing::start(rt, std::move(task));
    idle();
    return outcome;
  }

  // The next record the stream sends on the attached carrier.
  Record next() {
    auto got = run(readRecord(peer));
    EXPECT_TRUE(got.ready()) << "no record";
    if (!got.ready()) return {};
    auto value = *got.value();
    EXPECT_TRUE(value) << value.error();
    return value ? *value : Record{};
  }
  void send(std::uint64_t offset, std::uint64_t ack, const std::string& payload) {
    run(writeBytes(peer, recordBytes(offset, ack, payload, static_cast<std::uint32_t>(payload.size()))));
  }
};

}  // namespace korvel::core::draxo::resumetest
