#pragma once

// A client and the server role of lib/ssh joined by an in-memory pipe on one runtime,
// with test commands on the server's session channels.

#include "lib/crypto/random_source.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/ssh/client.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/server.h"
#include "lib/ssh/signer.h"
#include "lib/ssh/wire.h"

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvel::ssh::sessiontest {

using runtime::conntest::bytes;
using runtime::conntest::spawnOn;
using runtime::conntest::Spawned;
using runtime::conntest::text;

inline std::shared_ptr<KeySigner> freshUserSigner() {
  auto signer = makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  return signer ? *signer : nullptr;
}

// Reads until end of stream or an error: the bytes and the error that ended it.
struct Drained {
  std::string data;
  runtime::Error error;
};

inline asio::awaitable<Drained> drain(std::shared_ptr<runtime::Conn> conn) {
  Drained out;
  std::vector<std::byte> buffer(64 * 1024);
  for (;;) {
    auto got = co_await conn->read(buffer);
    out.data += text(std::span(buffer).first(got.bytes));
    if (!got.ok()) {
      out.error = got.error;
      co_return out;
    }
  }
}

inline asio::awaitable<runtime::IoResult> writeAll(std::shared_ptr<runtime::Conn> conn, std::string data) {
  co_return co_await conn->write(bytes(data));
}

// Writes, then half-closes.
inline asio::awaitable<runtime::Error> writeThenEof(std::shared_ptr<Channel> channel, std::string data) {
  auto written = co_await channel->write(bytes(data));
  if (!written.ok()) co_return written.error;
  co_return channel->closeWrite();
}

// The server's test commands:
//   "echo"            writes back what it reads; at EOF: EOF, exit-status 0, close
//   "exit A B"        EOF, then exit-status A and B (the order sshd uses), close; nothing read
//   "stderr N"        N bytes on standard error, then "out" on stdout, EOF, exit 0, close
//   "source N"        N bytes of a pattern, EOF, exit 0, close
//   "flood N"         N bytes (used with the window-ignoring fault)
//   "hold"            reads nothing and waits until the channel ends
//   "sink"            reads and drops everything; at EOF writes the byte count, EOF, close
// A subsystem runs "echo".
inline std::string pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
  return out;
}

inline asio::awaitable<void> runCommand(SessionRequest request, std::shared_ptr<Channel> channel) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= request.name.size();) {
    const auto space = std::min(request.name.find(' ', start), request.name.size());
    words.push_back(request.name.substr(start, space - start));
    start = space + 1;
  }
  const std::string& verb = request.kind == SessionRequest::Kind::subsystem ? std::string("echo") : words[0];
  auto number = [&](std::size_t i) { return words.size() > i ? std::stoull(words[i]) : 0ull; };
  if (verb == "echo") {
    std::vector<std::byte> buffer(40 * 1024);
    for (;;) {
      auto got = co_await channel->read(buffer);
      if (got.bytes > 0) {
        auto written = co_await channel->write(std::span(buffer).first(got.bytes));
        if (!written.ok()) break;
      }
      if (!got.ok()) break;
    }
    channel->closeWrite();
    channel->sendExitStatus(0);
  } else if (verb == "exit") {
    channel->closeWrite();
    channel->sendExitStatus(static_cast<std::uint32_t>(number(1)));
    channel->sendExitStatus(static_cast<std::uint32_t>(number(2)));
  } else if (verb == "stderr") {
    co_await channel->writeStderr(bytes(pattern(number(1))));
    co_await channel->write(bytes("out"));
    channel->closeWrite();
    channel->sendExitStatus(0);
  } else if (verb == "sink") {
    std::vector<std::byte> buffer(40 * 1024);
    std::size_t total = 0;
    for (;;) {
      auto got = co_await channel->read(buffer);
      total += got.bytes;
      if (!got.ok()) break;
    }
    co_await channel->write(bytes(std::to_string(total)));
    channel->closeWrite();
  } else if (verb == "hold") {
    co_await channel->waitExitStatus();
  } else if (verb == "source" || verb == "flood") {
    co_await channel->write(bytes(pattern(number(1))));
    channel->closeWrite();
    channel->sendExitStatus(0);
  }
  channel->close();
}

// Host key, user key and both sides' settings; the server serves the commands above and
// refuses subsystems other than "korvel-draxo".
struct Keys {
  std::shared_ptr<HostKeySigner> hostKey = generateEd25519Signer();
  std::shared_ptr<KeySigner> user = freshUserSigner();

  ClientSettings client() const {
    ClientSettings s;
    s.user = "root";
    s.signer = user;
    s.pinnedHostKey = hostKey->publicKey();
    return s;
  }

  ServerSettings server(runtime::Runtime& rt) const {
    ServerSettings s;
    s.hostKeys = {hostKey};
    s.authorize = allowKeys({user->publicKey()});
    s.sessions.accept = [](const SessionRequest& request) {
      return request.kind == SessionRequest::Kind::exec || request.name == "korvel-draxo";
    };
    s.sessions.serve = [&rt](SessionRequest request, std::shared_ptr<Channel> channel) {
      rt.spawn(runCommand(std::move(request), std::move(channel)));
    };
    return s;
  }
};

// Starts both sides on a pipe; the caller drives the runtime.
struct Dialled {
  Spawned<DialResult> client;
  Spawned<runtime::Result<std::shared_ptr<ServerConnection>>> server;
};

inline Dialled dialOverPipe(runtime::Runtime& rt, ClientSettings client, ServerSettings server) {
  auto pipe = runtime::makePipe(rt);
  return {spawnOn(rt, Client::dial(rt, pipe.first, std::move(client))),
          spawnOn(rt, acceptClient(rt, pipe.second, std::move(server)))};
}

}  // namespace korvel::ssh::sessiontest
