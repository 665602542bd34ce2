#include "vsm-report/csv_export.h"

#include <initializer_list>

#include "vsm-report/figure_text.h"
#include "vsm-report/loop_figures.h"

namespace {
constexpr const char* kLineEnd = "\r\n";
constexpr double kMicroPerGramInPerKilogram = 1e-3;

std::string field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void add_row(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += ',';
    out += f;
    first = false;
  }
  out += kLineEnd;
}

const char* split_name(SplitMethod method) {
  switch (method) {
    case SplitMethod::counts:
      return "counts";
    case SplitMethod::fields:
      return "fields";
    case SplitMethod::none:
      break;
  }
  return "none";
}

std::string value_of(const Figure& figure) {
  return figure.value ? plain_number(*figure.value) : "";
}
std::string error_of(const Figure& figure) {
  return figure.value ? plain_number(figure.error) : "";
}

// "Ms: why; Hc: why" for the figures that have no value.
std::string notes_of(const LoopFigures& f) {
  std::string notes;
  for (const auto& [name, figure] : {std::pair{"Ms", &f.saturation_moment},
                                     {"Mr", &f.remanence},
                                     {"Hc", &f.coercive_field},
                                     {"Mr/Ms", &f.squareness},
                                     {"Hcr", &f.remanent_coercivity}}) {
    if (figure->has_value()) continue;
    if (!notes.empty()) notes += "; ";
    notes += std::string(name) + ": " + figure->note;
  }
  const Figure& moment = f.saturation_moment.has_value() ? f.saturation_moment : f.remanence;
  const Figure& per_mass =
      f.saturation_moment.has_value() ? f.saturation_per_mass : f.remanence_per_mass;
  if (moment.has_value() && !per_mass.has_value())
    notes += std::string(notes.empty() ? "" : "; ") + "per mass: " + per_mass.note;
  return notes;
}
}  // namespace

std::string points_csv(const std::vector<SampleReport>& samples) {
  std::string out;
  add_row(out,
          {"file", "record_line", "sample", "mass_g", "date", "curve", "segment", "point", "line",
           "H_mT", "dH_mT", "M_uAm2", "dM_uAm2", "M_per_mass_uAm2_per_g", "M_per_mass_Am2_per_kg"});
  for (const SampleReport& sample : samples) {
    for (const auto& [curve_name, curve] :
         {std::pair{"remanence", &sample.remanence}, {"hysteresis", &sample.hysteresis}}) {
      for (int s = 1; s <= 3; ++s) {
        int point = 0;
        for (const CurvePoint& p : curve->segment[s]) {
          const bool per_mass = sample.mass > 0;
          const double per_gram = per_mass ? double{p.moment} / sample.mass : 0;
          add_row(out, {field(sample.file), std::to_string(sample.first_line),
                        field(utf8_name(sample.name)), point_number(sample.mass),
                        field(utf8_name(sample.date)), curve_name, std::to_string(s),
                        std::to_string(++point), std::to_string(p.line), point_number(p.field),
                        point_number(p.field_spread), point_number(p.moment),
                        point_number(p.moment_error), per_mass ? plain_number(per_gram) : "",
                        per_mass ? plain_number(per_gram * kMicroPerGramInPerKilogram) : ""});
        }
      }
    }
  }
  return out;
}

std::string summary_csv(const std::vector<SampleReport>& samples) {
  std::string out;
  add_row(out, {"file",
                "record_line",
                "sample",
                "mass_g",
                "date",
                "split",
                "split_note",
                "REM_points",
                "HIS_points",
                "Ms_uAm2",
                "dMs_uAm2",
                "Mr_uAm2",
                "dMr_uAm2",
                "Hc_mT",
                "dHc_mT",
                "squareness",
                "dsquareness",
                "Hcr_mT",
                "dHcr_mT",
                "Ms_per_mass_uAm2_per_g",
                "dMs_per_mass_uAm2_per_g",
                "Mr_per_mass_uAm2_per_g",
                "dMr_per_mass_uAm2_per_g",
                "Ms_per_mass_Am2_per_kg",
                "dMs_per_mass_Am2_per_kg",
                "Mr_per_mass_Am2_per_kg",
                "dMr_per_mass_Am2_per_kg",
                "notes"});
  for (const SampleReport& sample : samples) {
    const LoopFigures f = loop_figures(sample);
    const Figure ms_kg = per_kilogram(f.saturation_per_mass);
    const Figure mr_kg = per_kilogram(f.remanence_per_mass);
    add_row(out, {field(sample.file),
                  std::to_string(sample.first_line),
                  field(utf8_name(sample.name)),
                  point_number(sample.mass),
                  field(utf8_name(sample.date)),
                  split_name(sample.split),
                  field(sample.split_note),
                  std::to_string(sample.remanence_points.size()),
                  std::to_string(sample.hysteresis_points.size()),
                  value_of(f.saturation_moment),
                  error_of(f.saturation_moment),
                  value_of(f.remanence),
                  error_of(f.remanence),
                  value_of(f.coercive_field),
                  error_of(f.coercive_field),
                  value_of(f.squareness),
                  error_of(f.squareness),
                  value_of(f.remanent_coercivity),
                  error_of(f.remanent_coercivity),
                  value_of(f.saturation_per_mass),
                  error_of(f.saturation_per_mass),
                  value_of(f.remanence_per_mass),
                  error_of(f.remanence_per_mass),
                  value_of(ms_kg),
                  error_of(ms_kg),
                  value_of(mr_kg),
                  error_of(mr_kg),
                  field(notes_of(f))});
  }
  return out;
}
