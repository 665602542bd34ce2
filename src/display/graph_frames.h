#pragma once
// The two graph frames beside the StatusPanel and their geometry in pixels. A frame runs
// from the centre of its first text cell to the centre of its last.
class Screen;

struct GraphFrame {
  int col1, col2, row1, row2;
  int x1() const { return 8 * col1 - 4; }
  int x2() const { return 8 * col2 - 4; }
  int y1() const { return 16 * row1 - 8; }
  int y2() const { return 16 * row2 - 8; }
  int xc() const { return (x1() + x2()) / 2; }
  int yc() const { return (y1() + y2()) / 2; }
};

inline constexpr GraphFrame kSignalFrame{1, 27, 15, 29};
inline constexpr GraphFrame kLoopFrame{28, 80, 2, 29};
inline constexpr const char* kSignalTitle = "Sinal da Magnetizacao (M)";
inline constexpr const char* kLoopTitle = "Campo Aplicado (H) x Magnetizacao (M)";

// Sets the frame's viewport with border colour 15 and clears it.
void open_frame(Screen& screen, const GraphFrame& frame);
// A graph's title at its place (row 15, column 2 and row 2, column 36), line ended.
void write_signal_title(Screen& screen);
void write_loop_title(Screen& screen);
// Both frames empty with their axes and titles; leaves the LoopPlot's viewport set.
void draw_empty_frames(Screen& screen);
