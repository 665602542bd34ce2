// The host program `vsm`.
#include "platform/host_program.h"

#if defined(__SANITIZE_ADDRESS__)
// libdbus, which SDL's video opens, keeps an allocation for the life of the process by
// design; the leak checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
  return run_host_program(argc, argv);
}
