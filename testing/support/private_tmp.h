#pragma once

// enterPrivateTmp: gives the calling thread, and every process it starts afterwards, a /tmp
// of its own (an empty tmpfs in a mount namespace of its own), so that a program whose
// folders fall back to fixed names in /tmp runs beside other runs of it without meeting
// them. As root it takes a mount namespace; otherwise it takes a user namespace first (the
// user stays who it is). Call it before the test starts threads or makes files in /tmp.
//
//   std::string failure;
//   if (!enterPrivateTmp(failure)) KORVEL_PEER_UNAVAILABLE(failure);

#include <string>

namespace korvel::testing {

// False with `failure` set when the namespaces cannot be made (no privileges, a kernel
// without them, a process that is already multithreaded for the user namespace).
bool enterPrivateTmp(std::string& failure);

}  // namespace korvel::testing
