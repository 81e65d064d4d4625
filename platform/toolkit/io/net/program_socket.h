#pragma once

// The program's own sockets carry the program's socket mark (lib/netif/program_socket_mark.h),
// so the runner's filtering rules (the reconnect hold, the DNS limit) let them through as the
// program's: a Windows filter on the program's application id covers every socket of its
// process, and a packet filter on Linux knows the program only by this mark.
//
//   markProgramSocket(fd);   // after socket(), before connect() or listen()
//
// Only a process with CAP_NET_ADMIN may mark a socket, and only such a process can put
// filtering rules in force; without the right the socket stays as it is, which is no failure.

namespace korvel::toolkit::io::net {

// True when the socket now carries the mark.
bool markProgramSocket(int fd);

}  // namespace korvel::toolkit::io::net
