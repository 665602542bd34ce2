// The trapped card's side in the controller (LD_PRELOAD): ioperm and iopl answer success
// without asking the kernel, so every in/out instruction keeps faulting (a general
// protection fault, SIGSEGV with SI_KERNEL); the handler decodes the instruction, has the
// card's server answer it, and resumes after it. No access ever reaches a real port.
//
// The handler is installed at the first ioperm or iopl, when the program's own start-up
// (and a sanitizer runtime's) is done. A fault that is not a port instruction goes on to the
// handler that was there before, or ends the process as it would have.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "card_client.h"
#include "card_mailbox.h"
#include "port_instruction.h"

namespace {

using trapped_card::AccessKind;
using trapped_card::Mailbox;

Mailbox* mailbox = nullptr;
struct sigaction previous_handler {};
bool handler_installed = false;
// A child made by fork records its own at its first access.
bool credentials_recorded = false;

void say(const char* text) {
  const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(written);  // nothing more to do when stderr is gone
}

__attribute__((constructor)) void map_mailbox() {
  const char* text = std::getenv(trapped_card::kMailboxFdVariable);
  if (text == nullptr) return;
  const int fd = std::atoi(text);
  void* page = mmap(nullptr, sizeof(Mailbox), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (page == MAP_FAILED) return;
  auto* box = static_cast<Mailbox*>(page);
  if (box->magic == trapped_card::kMailboxMagic) mailbox = box;
  pthread_atfork(nullptr, nullptr, [] { credentials_recorded = false; });
}

// Which user the process is when it first reaches the card, for the wrapper's summary.
void record_credentials() {
  if (credentials_recorded) return;
  credentials_recorded = true;
  const pid_t pid = getpid();
  const int slot = mailbox->processes.fetch_add(1);
  if (slot >= Mailbox::kMaxProcesses) return;
  trapped_card::Credentials& c = mailbox->first_access[slot];
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  getresuid(&ruid, &euid, &suid);
  getresgid(&rgid, &egid, &sgid);
  gid_t groups[trapped_card::Credentials::kMaxGroups];
  const int count = getgroups(trapped_card::Credentials::kMaxGroups, groups);
  c.uid = ruid;
  c.euid = euid;
  c.gid = rgid;
  c.egid = egid;
  c.group_count = count;
  for (int i = 0; i < count; ++i) c.groups[i] = groups[i];
  c.pid = pid;
}

// Server gone (it ended or was killed): nobody can answer, so the program cannot go on.
void check_server(const Mailbox& box) {
  if (kill(box.server_pid, 0) != 0 && errno == ESRCH) {
    say("trapped-card: the card's server has ended; no port can be answered\n");
    _exit(1);
  }
}

std::uint8_t card_access(AccessKind kind, std::uint16_t port, std::uint8_t value) {
  record_credentials();
  return trapped_card::exchange(*mailbox, kind, port, value, check_server);
}

void pass_on(int signal, siginfo_t* info, void* context) {
  if (previous_handler.sa_flags & SA_SIGINFO) {
    previous_handler.sa_sigaction(signal, info, context);
  } else if (previous_handler.sa_handler != SIG_DFL && previous_handler.sa_handler != SIG_IGN) {
    previous_handler.sa_handler(signal);
  } else {
    // Returning re-runs the faulting instruction, which now ends the process.
    struct sigaction fall_back {};
    fall_back.sa_handler = SIG_DFL;
    sigaction(signal, &fall_back, nullptr);
  }
}

void on_fault(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  greg_t& rip = uc->uc_mcontext.gregs[REG_RIP];
  const auto* code = reinterpret_cast<const std::uint8_t*>(rip);
  const auto instruction =
      info->si_code == SI_KERNEL ? trapped_card::decode_port_instruction(code) : std::nullopt;
  if (!instruction) {
    pass_on(signal, info, context);
    return;
  }
  greg_t& rax = uc->uc_mcontext.gregs[REG_RAX];
  const auto port = static_cast<std::uint16_t>(
      instruction->fixed_port ? *instruction->fixed_port : uc->uc_mcontext.gregs[REG_RDX] & 0xFFFF);
  if (instruction->is_read) {
    const std::uint8_t value = card_access(AccessKind::read, port, 0);
    rax = (rax & ~static_cast<greg_t>(0xFF)) | value;
  } else {
    card_access(AccessKind::write, port, static_cast<std::uint8_t>(rax & 0xFF));
  }
  rip += instruction->length;
}

// Answers a request for port access as the kernel would, without passing it on.
int grant(const char* what) {
  if (mailbox == nullptr) {
    say("trapped-card: ");
    say(what);
    say(" without the card's server (start the program through tools/trapped-card)\n");
    errno = ENODEV;
    return -1;
  }
  mailbox->ioperm_calls.fetch_add(1);
  if (mailbox->refuse_port_access != 0) {
    errno = EPERM;
    return -1;
  }
  if (!handler_installed) {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &previous_handler) != 0) return -1;
    handler_installed = true;
  }
  return 0;
}

}  // namespace

extern "C" {

int ioperm(unsigned long, unsigned long, int) {
  return grant("ioperm");
}

int iopl(int) {
  return grant("iopl");
}

// The pacer's sleeps are absolute on CLOCK_MONOTONIC; on a card faster than the wall
// clock they return at once (see the mailbox). Every other sleep goes to the C library's.
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                    struct timespec* remaining) {
  using Sleep = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
  static const auto next = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  if (mailbox != nullptr && mailbox->card_faster_than_wall != 0 && clock == CLOCK_MONOTONIC &&
      (flags & TIMER_ABSTIME) != 0)
    return 0;
  return next(clock, flags, request, remaining);
}
}
