/*
 * Turns Samples into plain text: a heading line, the split note, then a table of six-cell rows.
 * report_table computes each Sample's figures with loop_figures and passes them to sample_table,
 * which builds all rows before writing one, because the widest cell sets each column. Values stay
 * in held units until flagged scales them by a Unit's factor. Nothing is shared between Samples,
 * so column widths can differ from one table to the next.
 */
#include "vsm-report/report_table.h"

#include <algorithm>
#include <array>

#include "vsm-report/figure_text.h"

namespace {
constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

// "n/a" for a figure that means nothing for this loop; a figure left out for what its flag
// says ("not saturated") shows the flag.
std::string flagged(const Figure& figure, const Unit& unit) {
  // The order of the tests matters: a figure that does not apply shows "n/a" even if it also
  // carries a flag.
  if (!figure.applies) return "n/a";
  if (!figure.has_value() && !figure.flag.empty()) return figure.flag;
  std::string text = figure_text(in_unit(figure, unit.factor));
  if (figure.has_value() && !figure.flag.empty()) text += "  " + figure.flag;
  return text;
}

// Blank when the value is missing although it would apply, even if it has a flag; "n/a" still
// shows.
std::string per_mass_text(const Figure& per_gram, const Unit& unit) {
  return per_gram.has_value() || !per_gram.applies ? flagged(per_gram, unit) : "";
}

// Cells follow the order of kHeading. The last cell is the note of the total figure, not of its
// per-mass value.
std::vector<Row> figure_rows(const LoopFigures& f, const ReportUnits& units) {
  const Unit moment = units.moment(), field = units.field(), per_mass = units.moment_per_mass();
  const Unit chi = units.susceptibility(), chi_mass = units.susceptibility_per_mass();
  const Unit none{1, "", ""};
  // No unit beside a blank or "n/a" per-mass cell; the unit of the total is written regardless.
  const auto mass_unit = [](const Figure& figure, const Unit& unit) {
    return figure.has_value() ? unit.name : std::string{};
  };
  return {
      {"M(Hmax)", flagged(f.moment_at_max, moment), moment.name,
       per_mass_text(f.moment_at_max_per_mass, per_mass),
       mass_unit(f.moment_at_max_per_mass, per_mass), f.moment_at_max.note},
      {"Ms", flagged(f.saturation_moment, moment), moment.name,
       per_mass_text(f.saturation_per_mass, per_mass), mass_unit(f.saturation_per_mass, per_mass),
       f.saturation_moment.note},
      {"chi", flagged(f.susceptibility, chi), chi.name,
       per_mass_text(f.susceptibility_per_mass, chi_mass),
       mass_unit(f.susceptibility_per_mass, chi_mass), f.susceptibility.note},
      {"Mr", flagged(f.remanence, moment), moment.name,
       per_mass_text(f.remanence_per_mass, per_mass), mass_unit(f.remanence_per_mass, per_mass),
       f.remanence.note},
      {"Hc", flagged(f.coercive_field, field), field.name, "", "", f.coercive_field.note},
      {"Mr/Ms", flagged(f.squareness, none), "", "", "", f.squareness.note},
      {"Hcr", flagged(f.remanent_coercivity, field), field.name, "", "",
       f.remanent_coercivity.note},
  };
}

const Row kHeading = {"figure", "value", "unit", "per mass", "unit", "from"};

// std::min keeps the unsigned subtraction from wrapping: text wider than the column comes back
// unpadded. "Hc" in a width of 8 gets 6 spaces.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, display_width(text)), ' ');
}

// Why there are no per-mass figures, when the moments are there but the mass is not usable.
std::string mass_note(const LoopFigures& f) {
  // The remanence is tried second, so the reason is still found when the moment at Hmax has no
  // value.
  for (const auto& [moment, per_mass] : {std::pair{&f.moment_at_max, &f.moment_at_max_per_mass},
                                         {&f.remanence, &f.remanence_per_mass}})
    if (moment->has_value() && !per_mass->has_value()) return per_mass->note;
  return {};
}

std::string mass_text(const SampleReport& sample) {
  const std::string mass = point_number(sample.mass);
  std::string text = mass + " g";
  // Compares text, not numbers, so an equal mass typed in another form is shown as well.
  if (sample.from_journal && !sample.mass_typed.empty() && sample.mass_typed != mass)
    text += " (typed \"" + sample.mass_typed + "\")";
  return text;
}
}  // namespace

std::string sample_table(const SampleReport& sample, const LoopFigures& figures,
                         const ReportUnits& units) {
  std::string out = utf8_name(sample.name) + "  " + mass_text(sample) + "  " +
                    utf8_name(iso_date(sample.date)) + "  (" + sample.file + ", lines " +
                    std::to_string(sample.first_line) + "-" + std::to_string(sample.last_line) +
                    (sample.from_journal ? "; unrounded from its journal" : "") + ")\n";
  out += "  Segments: " + sample.split_note + "\n";
  // The curves are filled only for a split record, so there is nothing to tabulate.
  if (sample.split == SplitMethod::none) return out;
  if (const std::string note = mass_note(figures); !note.empty())
    out += "  No per-mass figures: " + note + "\n";
  const std::vector<Row> rows = figure_rows(figures, units);
  std::array<std::size_t, kColumns> widths{};
  const auto widen = [&](const Row& row) {
    for (std::size_t c = 0; c < kColumns; ++c)
      widths[c] = std::max(widths[c], display_width(row[c]));
  };
  widen(kHeading);
  for (const Row& row : rows) widen(row);
  const auto write_row = [&](const Row& row) {
    std::string line = "  ";
    for (std::size_t c = 0; c < kColumns; ++c) line += padded(row[c], widths[c] + 2);
    // Drops the padding after the last filled cell, as in a row whose note is empty.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  };
  write_row(kHeading);
  for (const Row& row : rows) write_row(row);
  for (const std::string& note : figures.notes) out += "  Note: " + note + "\n";
  return out;
}

std::string report_table(const std::vector<SampleReport>& samples, const ReportUnits& units) {
  if (samples.empty()) return "No Sample records.\n";
  std::string out;
  for (const SampleReport& sample : samples) {
    // sample_table never returns an empty string, so out is empty only before the first Sample.
    if (!out.empty()) out += "\n";
    out += sample_table(sample, loop_figures(sample, units), units);
  }
  return out;
}
