#pragma once

// OperationStamp: the account a listed service object was read for (the token owner and the
// account revision), so that an activity notice reports lateness only while it still belongs
// to the signed-in account.

#include <string>

namespace korvel::app {

struct OperationStamp {
  std::string owner;
  int revision = 0;
  bool operator==(const OperationStamp&) const = default;
};

}  // namespace korvel::app
