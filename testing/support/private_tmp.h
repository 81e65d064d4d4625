#pragma once

// enterPrivateTmp: gives the calling thread, and every process it starts afterwards, a /tmp
// of its own (an empty tmpfs in a mount namespace of its own), so that a program whose
// folders fall back to fixed names in /tmp runs beside other runs of it without meeting
// them. As root it takes a mount namespace; otherwise it takes a user namespace first (the
// user stays who it is). Call it before the test starts threads or makes files in /tmp.
//
//   std::string failure;
//   if (!enterPrivateTmp(failure)) KORVEL_PEER_UNAVAILABLE(failure);

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testing {

// False with `failure` set when the namespaces cannot be made (no privileges, a kernel
// without them, a process that is already multithreaded for the user namespace).
bool enterPrivateTmp(std::string& failure);

// The same, keeping the paths of `keep` that lie under the machine's /tmp (a checkout or a
// build folder there) where they are: each one's top folder under /tmp is taken along into
// the private /tmp at the same path, so a script, its build and what they read stay reachable.
bool enterPrivateTmpKeeping(const std::vector<std::filesystem::path>& keep, std::string& failure);

}  // namespace korvel::testing
