// The "korvel-draxo" subsystem of the test sshd: writes back everything it reads, and
// ends when its input does.

#include "testing/sshd/programs/stream_copy.h"

int main() { return korvel::testing::sshd::programs::copyInputToOutput() ? 0 : 1; }
