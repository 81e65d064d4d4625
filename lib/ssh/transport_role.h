#pragma once

namespace korvel::ssh {

// Which end of the SSH connection this side is.
enum class Role { client, server };

}  // namespace korvel::ssh
