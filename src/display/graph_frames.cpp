/*
 * Draws the signal and loop frames with their axes and titles, placing lines in pixels and titles
 * in text cells.
 */
#include "display/graph_frames.h"

#include "display/screen.h"

void open_frame(Screen& screen, const GraphFrame& frame) {
  // The viewport has to be set first, since clearing acts on the current one.
  screen.set_viewport(frame.x1(), frame.y1(), frame.x2(), frame.y2(), Screen::kWhite);
  screen.clear_viewport();
}

void write_signal_title(Screen& screen) {
  screen.locate(kSignalFrame.row1, kSignalFrame.col1 + 1);
  screen.print(kSignalTitle);
  screen.end_line();
}

void write_loop_title(Screen& screen) {
  screen.locate(kLoopFrame.row1, kLoopFrame.col1 + 8);
  screen.print(kLoopTitle);
  screen.end_line();
}

void draw_empty_frames(Screen& screen) {
  // The axes are given in viewport pixels.
  screen.remove_window();

  const GraphFrame& signal = kSignalFrame;
  open_frame(screen, signal);
  // Viewport coordinates start at the frame's corner, hence the subtractions: the signal axis lies
  // at 344 - 232 = 112.
  screen.line(0, signal.yc() - signal.y1(), signal.x2() - signal.x1(), signal.yc() - signal.y1());
  write_signal_title(screen);

  const GraphFrame& loop = kLoopFrame;
  open_frame(screen, loop);
  screen.line(0, loop.yc() - loop.y1(), loop.x2() - loop.x1(), loop.yc() - loop.y1());
  // The vertical axis, at 428 - 220 = 208 pixels from the left edge.
  screen.line(loop.xc() - loop.x1(), 0, loop.xc() - loop.x1(), loop.y2() - loop.y1());
  write_loop_title(screen);
}
