#pragma once

// Where the test drive's end notices get their permission and record the question's answer.
// LocalNopayNoticePort asks the app's local notifier; PrefsNopayAskedStore keeps, under
// "nopay.notify_asked_for", the trial id (decimal) for which the question was last answered.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayNoticePort {
 public:
  virtual ~NopayNoticePort() = default;
  // True only when the permission was granted.
  virtual toolkit::async::Future<bool> request() = 0;
};

class LocalNopayNoticePort final : public NopayNoticePort {
 public:
  toolkit::async::Future<bool> request() override;
};

class NopayAskedStore {
 public:
  virtual ~NopayAskedStore() = default;
  virtual toolkit::async::Future<void> save(std::string trialId) = 0;
};

class PrefsNopayAskedStore final : public NopayAskedStore {
 public:
  static constexpr const char* kKey = "nopay.notify_asked_for";
  // A trial id is a decimal number: anything longer than this is not one.
  static constexpr std::size_t kMaxLength = 20;

  toolkit::async::Future<void> save(std::string trialId) override;
  // The trial id last saved, when the stored value is one.
  static toolkit::async::Future<std::optional<std::string>> last();
};

}  // namespace korvel::app
