/*
 * Sets SO_MARK on a descriptor; when the system refuses, the result is false and the socket stays
 * usable.
 */
#include "platform/toolkit/io/net/program_socket.h"

#include <sys/socket.h>

#include "lib/netif/program_socket_mark.h"

namespace korvel::toolkit::io::net {

bool markProgramSocket(int fd) {
  const unsigned mark = netif::kProgramSocketMark;
  return ::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0;
}

}  // namespace korvel::toolkit::io::net
