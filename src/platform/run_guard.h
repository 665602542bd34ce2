#pragma once
// How a run ends, whatever ends it. "F" returns normally: status 0, and the DACs are
// already at 0. Anything else (a stop from outside, the keys running out, a file error,
// any other failure) first writes 0 to the fine DAC and then to the main DAC, so a magnet
// is never left driven by the program's exit; a file error is then shown on the
// PromptLine with "Hit any key to return to system" and waits for a key.
#include <functional>
#include <string>

struct Context;

struct RunOutcome {
  int status = 0;            // 0 "F", 1 file error or failure, 3 stopped from outside
  std::string message;       // for the operator's console when the run failed; names the file
                             // of a file error ("VSM.INI: File not found")
  bool dacs_at_zero = true;  // false only when zeroing them failed: the guardian zeroes them
};

RunOutcome run_guarded(Context& ctx, const std::function<void(Context&)>& program);

// Both field DACs to 0, fine DAC first, immune to a pending stop request.
void zero_field_dacs(Context& ctx);
