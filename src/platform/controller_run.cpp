#include "platform/controller_run.h"

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/program_exit.h"
#include "display/font.h"
#include "display/png_writer.h"
#include "display/screen.h"
#include "instrument/monotonic_sleep.h"
#include "platform/display_connection.h"
#include "platform/front_end.h"
#include "platform/host_files.h"
#include "platform/key_queue.h"
#include "platform/privileges.h"
#include "platform/program_thread.h"
#include "platform/realtime_setup.h"
#include "platform/stop_request.h"
#include "platform/terminal_front_end.h"
#include "platform/window_front_end.h"

namespace {

std::unique_ptr<FrontEnd> open_front_end(DisplayMode display, const Screen& screen, KeyQueue& live,
                                         const ProgressTitle& progress) {
  if (display == DisplayMode::window)
    return std::make_unique<WindowFrontEnd>(screen, live, progress);
  if (display == DisplayMode::terminal)
    return std::make_unique<TerminalFrontEnd>(screen, live, progress);
  return nullptr;
}

}  // namespace

// The controller: the whole program, on its own thread beside the front-end; the
// privileged set-up it still needs (scheduling), then root given up, then its files.
ControllerEnd run_controller(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const bool real_ports = options.instrument == InstrumentKind::ports;
  std::string error;
  const bool realtime_simulation = !real_ports && options.realtime_priority && !setup.speed.fast;
  // The pacer's timing means something where the instrument's clock is the wall clock.
  const bool wall_clock_pacer = real_ports || !setup.speed.fast;

  Screen screen(Font::builtin());
  // Headless, the screen's pixels reach nobody but a screenshot; the screen log holds the
  // text, and the plots are drawn for it all the same.
  screen.set_plots_seen(setup.display != DisplayMode::headless ||
                        !options.screenshot_path.empty() || !options.screen_log_path.empty());
  KeyQueue live;
  RunOutcome outcome;
  std::atomic<bool> done{false};
  std::promise<bool> go;
  // The program's thread waits for the files and the front-end; it is first put on time
  // (before the window opens, so the window's own threads keep off its processor).
  std::thread program_thread([&, started = go.get_future()]() mutable {
    if (!started.get()) {
      done.store(true);
      return;
    }
    // The pacer's sleeps end when asked, not rounded up to the default 50 us of slack.
    if (wall_clock_pacer) use_fine_timer_slack();
    outcome = run_program_thread(setup, screen, live);
    done.store(true);
  });
  const auto abandon = [&](int status) {
    go.set_value(false);
    program_thread.join();
    return status;
  };
  if (real_ports || realtime_simulation) {
    const RealtimeSetup realtime =
        set_up_realtime(program_thread.native_handle(), RealtimeSteps{}, options.cpu);
    setup.spin_window_ns = realtime.spin_window_ns;
    for (const std::string& note : realtime.notes) report(note);
    // Beyond the limit, later allocations would fail once CAP_IPC_LOCK is given up.
    if (realtime.memory_by_capability) realtime::keep_present_memory_locked();
  }
  if ((real_ports || options.realtime_priority) && !drop_privileges(error)) {
    report(error);
    return {abandon(kStatusFailure), true};
  }
  if (const int status = open_files_reported(setup); status != 0) return {abandon(status), true};

  std::unique_ptr<FrontEnd> front_end;
  try {
    front_end = open_front_end(setup.display, screen, live, setup.progress);
  } catch (const std::exception& e) {
    report(e.what());
    return {abandon(kStatusFailure), true};
  }

  install_stop_signal_handlers();
  go.set_value(true);
  if (front_end) front_end->run(done);
  program_thread.join();
  front_end.reset();  // the terminal is itself again before any message
  if (setup.ran) {
    // Fast simulated time keeps every period by construction: its figures say nothing.
    if (wall_clock_pacer)
      for (const std::string& line : pacer_timing_report(setup.pacer_watch)) report(line);
    // Nor does a count of 0 there; a repeat, whatever made it, is told.
    if (wall_clock_pacer || setup.repeated_sequences > 0)
      report(repeated_sequences_text(setup.repeated_sequences, setup.pacer_watch));
  }

  if (!setup.options.screenshot_path.empty()) {
    try {
      write_png(screen, setup.options.screenshot_path);
    } catch (const FileError& e) {
      report(named_file_error(e));
      if (outcome.status == 0) outcome.status = kStatusFailure;
    }
  }
  if (setup.trace.is_open() && !setup.trace.close()) {
    report("writing the trace file failed");
    if (outcome.status == 0) outcome.status = kStatusFailure;
  }
  // A journal that lost Samples is a failure of the run, though their records are stored.
  for (const std::string& note : setup.exit_notes) report(note);
  for (const std::string& failure : setup.journal_failures) report(failure);
  if (!setup.journal_failures.empty() && outcome.status == 0) outcome.status = kStatusFailure;
  if (outcome.status == kStatusStopped)
    report(display_connection_lost() ? "the display was lost; both field DACs were set to 0"
           : stop_requested()        ? "stopped; both field DACs were set to 0"
                              : "no keys left for the program; both field DACs were set to 0");
  else if (outcome.status != 0 && !outcome.message.empty())
    report(outcome.message);
  return {outcome.status, outcome.dacs_at_zero};
}
