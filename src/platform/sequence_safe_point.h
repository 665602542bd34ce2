#pragma once
// The host's safe point at the end of every converter sequence (Context::sequence_ended):
// it ends the run if a stop was requested, since the sequence under way has finished and the
// DACs and the pacer are in a known state; then it runs after_sequence, which may end the
// run by throwing (a trace that can no longer be written).
#include <functional>

std::function<void()> sequence_safe_point(std::function<void()> after_sequence = {});
