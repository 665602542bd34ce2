#include "vsm-report/report_table.h"

#include <algorithm>
#include <array>

#include "vsm-report/figure_text.h"
#include "vsm-report/loop_figures.h"

namespace {
constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

const Row kHeading = {"figure", "value", "unit", "per mass (uAm2/g)", "per mass (Am2/kg)", "from"};

std::string per_mass_text(const Figure& per_gram) {
  return per_gram.has_value() ? figure_text(per_gram) : "";
}

std::vector<Row> figure_rows(const LoopFigures& f) {
  return {
      {"Ms", figure_text(f.saturation_moment), "uAm2", per_mass_text(f.saturation_per_mass),
       per_mass_text(per_kilogram(f.saturation_per_mass)), f.saturation_moment.note},
      {"Mr", figure_text(f.remanence), "uAm2", per_mass_text(f.remanence_per_mass),
       per_mass_text(per_kilogram(f.remanence_per_mass)), f.remanence.note},
      {"Hc", figure_text(f.coercive_field), "mT", "", "", f.coercive_field.note},
      {"Mr/Ms", figure_text(f.squareness), "", "", "", f.squareness.note},
      {"Hcr", figure_text(f.remanent_coercivity), "mT", "", "", f.remanent_coercivity.note},
  };
}

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, display_width(text)), ' ');
}

// Why there are no per-mass figures, when the moments are there but the mass is not usable.
std::string mass_note(const LoopFigures& f) {
  if (f.saturation_moment.has_value() && !f.saturation_per_mass.has_value())
    return f.saturation_per_mass.note;
  if (f.remanence.has_value() && !f.remanence_per_mass.has_value())
    return f.remanence_per_mass.note;
  return {};
}
}  // namespace

std::string report_table(const std::vector<SampleReport>& samples) {
  if (samples.empty()) return "No Sample records.\n";
  std::vector<LoopFigures> figures;
  std::array<std::size_t, kColumns> widths{};
  const auto widen = [&](const Row& row) {
    for (std::size_t c = 0; c < kColumns; ++c)
      widths[c] = std::max(widths[c], display_width(row[c]));
  };
  widen(kHeading);
  for (const SampleReport& sample : samples) {
    figures.push_back(loop_figures(sample));
    for (const Row& row : figure_rows(figures.back())) widen(row);
  }

  std::string out;
  const auto write_row = [&](const Row& row) {
    std::string line = "  ";
    for (std::size_t c = 0; c < kColumns; ++c) line += padded(row[c], widths[c] + 2);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const SampleReport& sample = samples[i];
    if (i > 0) out += "\n";
    out += utf8_name(sample.name) + "  " + point_number(sample.mass) + " g  " +
           utf8_name(sample.date) + "  (" + sample.file + ", lines " +
           std::to_string(sample.first_line) + "-" + std::to_string(sample.last_line) + ")\n";
    out += "  Segments: " + sample.split_note + "\n";
    if (sample.split == SplitMethod::none) continue;
    if (const std::string note = mass_note(figures[i]); !note.empty())
      out += "  No per-mass figures: " + note + "\n";
    write_row(kHeading);
    for (const Row& row : figure_rows(figures[i])) write_row(row);
  }
  return out;
}
