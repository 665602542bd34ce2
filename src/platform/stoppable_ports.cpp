/*
 * Unmasks interrupts before the stop check, so its throw cannot leave them masked.
 */
#include "platform/stoppable_ports.h"

#include "platform/stop_request.h"

void StoppablePorts::unmask_interrupts() {
  inner_.unmask_interrupts();
  check_stop();
  if (after_sequence_) after_sequence_();
}
