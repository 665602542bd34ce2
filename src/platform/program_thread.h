#pragma once
// The program's own thread: the whole run over the simulated instrument or the real ports,
// with its keyboard, trace, screen log and the guard that zeroes the DACs however it ends.
#include "instrument/sim/sim_time.h"
#include "platform/host_setup.h"
#include "platform/key_queue.h"
#include "platform/run_guard.h"

class Screen;

// The run's outcome; the run's notes, journal failures and pacer figures go to setup.
RunOutcome run_program_thread(HostSetup& setup, Screen& screen, KeyQueue& live);
// The simulated instrument's time at the run's speed.
SimTime simulated_time(const SpeedSetting& speed);
