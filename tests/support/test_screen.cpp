/*
 * Hands on the reference from Font::builtin without copying the font.
 */
#include "support/test_screen.h"

const Font& test_font() {
  return Font::builtin();
}
