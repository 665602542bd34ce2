#include "platform/stop_request.h"

#include <atomic>
#include <csignal>

#include "core/program_exit.h"

namespace {

std::atomic<bool> g_stop_requested{false};
std::atomic<int> g_shield_depth{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets this flag");

extern "C" void on_stop_signal(int) {
  g_stop_requested.store(true);
}

}  // namespace

void request_stop() {
  g_stop_requested.store(true);
}
bool stop_requested() {
  return g_stop_requested.load();
}
void clear_stop_request() {
  g_stop_requested.store(false);
}

void check_stop() {
  if (g_stop_requested.load() && g_shield_depth.load() == 0) throw ProgramExit{3};
}

bool stop_shielded() {
  return g_shield_depth.load() > 0;
}

StopShield::StopShield() {
  ++g_shield_depth;
}
StopShield::~StopShield() {
  --g_shield_depth;
}

void install_stop_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
  // A trace or screen log into a pipe whose reader went away fails its write instead; the
  // run then stops in order.
  std::signal(SIGPIPE, SIG_IGN);
}
