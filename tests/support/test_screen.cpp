#include "support/test_screen.h"

const Font& test_font() {
  static const Font font = Font::load(Font::default_path());
  return font;
}
