#pragma once
// A request from outside to end the run (a closed window, Ctrl-C, SIGTERM, a lost terminal).
// It is only a flag: the platform looks at it at safe points (key waits and looks, pauses,
// the end of every converter sequence) and then ends the run with ProgramExit{3}, so a
// converter sequence under way always finishes and the host can zero both field DACs.

// Safe from a signal handler and from any thread.
void request_stop();
bool stop_requested();
// Throws ProgramExit{3} when a stop was requested and no StopShield is active.
void check_stop();
// Forgets a request (between runs in tests).
void clear_stop_request();

// While one exists, check_stop ignores the flag: the host's final zero writes of the DACs
// must not be cut short by the request that caused them.
class StopShield {
 public:
  StopShield();
  ~StopShield();
  StopShield(const StopShield&) = delete;
  StopShield& operator=(const StopShield&) = delete;
};

// A StopShield exists: the run has ended and its DACs are being zeroed.
bool stop_shielded();

// SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-\ in a terminal) request a stop instead of
// killing the program; SIGPIPE is ignored.
void install_stop_signal_handlers();
