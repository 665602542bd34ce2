#pragma once
// The spine of the program: start-up, re-initialisation, calibration, configuration,
// Sample after Sample, and the end menu.
struct Context;

// Once at program entry: I/O card, tables, constants.
void start_up(Context& ctx);
// The whole run after start-up; returns when the operator chooses "F".
void run_program(Context& ctx);
