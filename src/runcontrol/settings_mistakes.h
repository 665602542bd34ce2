#pragma once
// What is wrong with a VSM.INI value that would otherwise be read silently as something the
// operator did not write: a StepSequence value that is not a number, is negative or is not
// in the form the reader takes it in, a reference mass that is not one number above 0.
#include <optional>
#include <string>
#include <string_view>

// The first mistake of a StepSequence value text ("valor 3: escrever .5"),
// or nullopt when every value reads as written. Values beyond the 20th are not looked at:
// their count is refused on its own.
std::optional<std::string> step_sequence_mistake(std::string_view text);
// The mistake of a MASS.CALIBRADOR value text, or nullopt for one number above 0 (blanks
// anywhere are ignored, as reading ignores them).
std::optional<std::string> reference_mass_mistake(std::string_view text);
// A text from the file shown in quotation marks, its control characters escaped and cut to
// at most `width` characters of the file.
std::string quoted_excerpt(std::string_view text, std::size_t width);
