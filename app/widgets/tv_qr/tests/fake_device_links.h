#pragma once

// FakeDeviceLinks: the device-link calls of the API client, scripted. It records every start
// and poll with the attempt and secret it was given and answers them from queues, at once or
// after a delay on the executor's clock; a call with no scripted answer stays pending until
// the test answers it. Sign-in attempts are the API client's own, so tests can supersede them
// the way a sign-out or another sign-in would.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/tv_qr/device_link_backend.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app::testing {

inline DeviceLinkStart sampleLink(std::string id, std::string code = "K7Q-4MZ",
                                  time::Duration expiresIn = std::chrono::seconds(300),
                                  time::Duration interval = std::chrono::seconds(2)) {
  return DeviceLinkStart{.linkId = id,
                         .userCode = std::move(code),
                         .verifyUrl = "https://korvel.test/link?c=" + id,
                         .expiresIn = expiresIn,
                         .interval = interval};
}

class FakeDeviceLinks {
 public:
  struct StartCall {
    AuthenticationAttempt attempt;
    std::string deviceName;
    std::string secret;
    toolkit::async::Completer<std::optional<DeviceLinkStart>> reply;
  };
  struct PollCall {
    AuthenticationAttempt attempt;
    std::string linkId;
    std::string secret;
    toolkit::async::Completer<std::string> reply;
  };

  FakeDeviceLinks() {
    _installed.emplace(DeviceLinkBackend{
        .beginAttempt = [] { return MyAPI::beginAuthenticationAttempt(); },
        .start = [this](const AuthenticationAttempt& a, const std::string& name,
                        const std::string& secret) { return start(a, name, secret); },
        .poll = [this](const AuthenticationAttempt& a, const std::string& id,
                       const std::string& secret) { return poll(a, id, secret); },
        .newSecret = [this] { return "secret-" + std::to_string(++_secrets); },
    });
  }

  // Answers for the next starts, in order; none means a failed start.
  std::deque<std::optional<DeviceLinkStart>> startAnswers;
  // Answers for the next polls, in order; when empty, pollAnswer (if set) answers.
  std::deque<std::string> pollAnswers;
  std::optional<std::string> pollAnswer;
  // How long a scripted poll answer takes.
  time::Duration pollDelay{0};

  std::vector<StartCall> starts;
  std::vector<PollCall> polls;

 private:
  toolkit::async::Future<std::optional<DeviceLinkStart>> start(const AuthenticationAttempt& attempt,
                                                               const std::string& name, const std::string& secret) {
    starts.push_back({attempt, name, secret, {}});
    StartCall& call = starts.back();
    if (!startAnswers.empty()) {
      call.reply.complete(startAnswers.front());
      startAnswers.pop_front();
    }
    return call.reply.future();
  }

  toolkit::async::Future<std::string> poll(const AuthenticationAttempt& attempt, const std::string& linkId,
                                           const std::string& secret) {
    polls.push_back({attempt, linkId, secret, {}});
    toolkit::async::Completer<std::string> reply = polls.back().reply;
    std::optional<std::string> answer;
    if (!pollAnswers.empty()) {
      answer = pollAnswers.front();
      pollAnswers.pop_front();
    } else {
      answer = pollAnswer;
    }
    if (answer) {
      if (pollDelay > time::Duration::zero()) {
        toolkit::async::Executor::current()->postAfter(pollDelay, [reply, a = *answer] { reply.tryComplete(a); });
      } else {
        reply.complete(*answer);
      }
    }
    return reply.future();
  }

  int _secrets = 0;
  std::optional<ScopedDeviceLinkBackend> _installed;
};

}  // namespace korvel::app::testing
