#pragma once
// Channel 2 of the PC's interval timer as the pacer of every converter sequence, and the
// set-up of the I/O card's two 8255s. Interrupts are masked while the pacer runs.
class PortIo;

// 0x92 to 0x303, then 0x80 to 0x307; once, before any other port access.
void init_io_card(PortIo& ports);
// Computes the divisor from 1193280 / frequency, masks interrupts and starts channel 2 as
// a square-wave generator with its gate open.
void start_pacer(PortIo& ports, float frequency_hz);
// Returns at the next falling edge of channel 2's output.
void wait_pacer_period(PortIo& ports);
// Closes the gate, switches the speaker data bit off and unmasks interrupts.
void stop_pacer(PortIo& ports);
