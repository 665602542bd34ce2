/*
 * Checks for a stop before calling after_sequence, so a pending stop skips that call.
 */
#include "platform/sequence_safe_point.h"

#include <utility>

#include "platform/stop_request.h"

std::function<void()> sequence_safe_point(std::function<void()> after_sequence) {
  return [after = std::move(after_sequence)] {
    check_stop();
    if (after) after();
  };
}
