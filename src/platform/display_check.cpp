/*
 * Settles the display first, since the speed and the progress output depend on it, and reports a
 * reason before each refusal.
 */
#include "platform/display_check.h"

#include <unistd.h>

#include <string>

#include "platform/start_notes.h"
#include "platform/window_front_end.h"

bool check_display(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const bool stdin_tty = isatty(STDIN_FILENO) != 0, stdout_tty = isatty(STDOUT_FILENO) != 0;
  DisplayProbe probe{false, stdin_tty, stdout_tty};
  // Stays empty when the window is not tried, as when the terminal or headless was named.
  std::string no_window;  // why a display that was named shows no window
  if (!options.display || *options.display == DisplayMode::window)
    probe.window_available = init_window_video(no_window);
  setup.display = choose_display(options, probe);
  if (setup.display == DisplayMode::window && !probe.window_available) {
    report("--display window: " + (no_window.empty() ? "no display to open a window on "
                                                       "(DISPLAY or WAYLAND_DISPLAY)"
                                                     : no_window));
    return false;
  }
  // A window that could not be had is no refusal once another display is chosen; its reason is
  // still told.
  if (!no_window.empty()) report(no_window);
  if (setup.display == DisplayMode::terminal && !(stdin_tty && stdout_tty)) {
    report("--display terminal needs a terminal on stdin and stdout");
    return false;
  }
  // Headless that was not asked for needs a keys path; headless named explicitly passes without
  // one.
  if (!options.display && setup.display == DisplayMode::headless && options.keys_path.empty()) {
    report(no_display_message());
    return false;
  }
  setup.speed = choose_speed(options, setup.display);
  if (options.instrument == InstrumentKind::sim && setup.display != DisplayMode::headless)
    if (const auto note = speed_note(setup.speed)) report(*note);
  // A redirected stderr gets no progress, even when headless.
  setup.progress_to_stderr = setup.display == DisplayMode::headless && isatty(STDERR_FILENO) != 0;
  return true;
}
