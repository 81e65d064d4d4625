// korvel_child_launcher: the first program of every child the Linux process port starts.
// posix_spawn cannot ask for a parent-death signal, so this small program does it in the
// child and then becomes the real program:
//
//   korvel_child_launcher <parent pid> <program path> <argv0> <argv1> ...
//
// The signal follows the spawning thread, which the port keeps for its whole life; a runner
// that crashes takes its children with it.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) return 127;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return 127;
  // The parent may have gone before the signal was asked for.
  if (::getppid() != static_cast<pid_t>(std::strtol(argv[1], nullptr, 10))) return 127;
  ::execv(argv[2], argv + 3);
  return 127;
}
