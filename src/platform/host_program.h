#pragma once
// The host program `vsm`: reads the command line, sets up the instrument (simulated or the
// real ports), the keyboard and the front-end, runs the program on its own thread and
// returns the exit status (0 "F", 1 a file error or failure, 2 a bad command line or key
// file, 3 stopped from outside).
int run_host_program(int argc, char** argv);
