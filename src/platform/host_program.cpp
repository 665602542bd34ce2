#include "platform/host_program.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/program_exit.h"
#include "core/program_version.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/real_ports.h"
#include "platform/card_lock.h"
#include "platform/command_line.h"
#include "platform/controller_run.h"
#include "platform/display_check.h"
#include "platform/guardian.h"
#include "platform/guardian_card.h"
#include "platform/host_check.h"
#include "platform/host_files.h"
#include "platform/host_options.h"
#include "platform/host_setup.h"
#include "platform/privileges.h"
#include "platform/zero_field_command.h"

namespace {

// The card's lock, before its ports are opened: 0, or the status to end with after a
// message.
int take_card_lock(CardLock& lock) {
  std::string message;
  bool in_use = false;
  if (lock.take(card_lock_path(), message, in_use)) return 0;
  report(message);
  return in_use ? kStatusCardInUse : kStatusFailure;
}

// vsm --zero-field: the ports (or the bench) first, then root given up.
int zero_field(HostSetup& setup) {
  const HostOptions& options = setup.options;
  std::string error;
  std::unique_ptr<PortIo> ports;
  CardLock card_lock;
  if (options.instrument == InstrumentKind::ports) {
    if (const int status = take_card_lock(card_lock); status != 0) return status;
    ports = open_real_ports(error);
    if (!ports) {
      report("cannot reach the I/O card: " + error);
      return kStatusFailure;
    }
  }
  if (!drop_privileges(error)) {
    report(error);
    return kStatusFailure;
  }
  try {
    if (options.instrument == InstrumentKind::sim) read_bench(setup);
  } catch (const FileError& e) {
    report(named_file_error(e));
    return kStatusUsage;
  }
  return run_zero_field_command(options, ports.get(), setup.bench, setup.seed);
}

}  // namespace

int run_host_program(int argc, char** argv) {
  HostSetup setup;
  try {
    setup.options = parse_host_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionError& e) {
    std::cerr << command_line_error_text("vsm", e.message) << '\n';
    return kStatusUsage;
  }
  if (setup.options.help || setup.options.version) {
    std::string reason;
    if (write_standard_output(
            setup.options.help ? host_usage() : program_version_text("vsm") + '\n', reason))
      return 0;
    report("standard output: " + reason);
    return kStatusFailure;
  }
  if (setup.options.zero_field) return zero_field(setup);
  if (setup.options.check_host_s)
    return run_host_check(*setup.options.check_host_s, setup.options.cpu);
  const HostOptions& options = setup.options;
  const bool real_ports = options.instrument == InstrumentKind::ports;
  std::string error;
  // The simulated instrument needs no right of root unless it is to keep the scheduling.
  if (!real_ports && !options.realtime_priority && !drop_privileges(error)) {
    report(error);
    return kStatusFailure;
  }
  if (!check_display(setup)) return kStatusUsage;
  // What needs root comes first: the ports (their permission passes to the program's
  // thread), then the scheduling and locked memory; then root is given up and only then is
  // any file opened.
  if (real_ports) {
    if (const int status = take_card_lock(setup.card_lock); status != 0) return status;
    setup.real_ports = open_real_ports(error);
    if (!setup.real_ports) {
      report("cannot reach the I/O card: " + error);
      return kStatusFailure;
    }
  }
  // The guardian's card, then the controller forked: it does the rest (see run_controller).
  if (options.instrument == InstrumentKind::sim) {
    try {
      read_bench(setup);
    } catch (const FileError& e) {
      report(named_file_error(e));
      return kStatusUsage;
    }
  }
  Screen guardian_screen(Font::builtin());
  GuardianCard card;
  try {
    open_guardian_card(setup, card);
    Guardian guardian(*card.ports, card.trace ? &*card.trace : nullptr, *card.clock,
                      guardian_screen);
    // Where root was kept for the controller's set-up, the guardian gives it up too.
    const PrivilegeDrop root_drop = plan_privilege_drop();
    if (root_drop.error.empty()) guardian.give_up_root_after_fork(&root_drop);
    guardian.set_stop_grace_s(stop_grace_s(setup));
    return guardian.supervise([&] { return run_controller(setup); });
  } catch (const std::exception& e) {
    report(e.what());
    return kStatusFailure;
  }
}
