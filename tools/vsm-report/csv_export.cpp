/*
 * Writes records as CSV text in two layouts, one row per point and one row per record. Values are
 * scaled by the factors in ReportUnits, and the same units name the columns, so a header and its
 * rows must be made with the same ReportUnits. Text goes through field() for quoting before
 * add_row() joins the fields. The summary header and rows both walk summary_figures(), which keeps
 * their figure columns in step.
 */
#include "vsm-report/csv_export.h"

#include <initializer_list>

#include "vsm-report/figure_text.h"
#include "vsm-report/report_table.h"

namespace {
constexpr const char* kLineEnd = "\r\n";

// Quotes only where needed: Fe, "A" becomes "Fe, ""A""", while Fe stays as it is.
std::string field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Joins the fields as given, without quoting, so callers must pass free text through field()
// first. points_csv_rows() depends on this: it passes five joined columns as one field.
void add_row(std::string& out, const std::vector<std::string>& fields) {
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

// A value held in float (a point) written exactly, times a unit's factor.
std::string point_value(float value, double factor) {
  // With a factor of 1 the float goes straight to point_number(); any other factor gives a product
  // in double, written by plain_number().
  return factor == 1 ? point_number(value) : plain_number(value * factor);
}

// One summary column pair. figure points into the LoopFigures given to summary_figures(), which
// must still exist when it is followed.
struct Named {
  const char* name;
  const Figure* figure;
  Unit unit;
};

// The order here is the column order of the summary, for the header and the rows alike. notes_of()
// also recognises the per-mass figures by "per_mass" in their names, so a new one needs that in
// its name.
std::vector<Named> summary_figures(const LoopFigures& f, const ReportUnits& u) {
  const Unit none{1, "", ""};
  return {{"M_Hmax", &f.moment_at_max, u.moment()},
          {"Ms", &f.saturation_moment, u.moment()},
          {"chi", &f.susceptibility, u.susceptibility()},
          {"Mr", &f.remanence, u.moment()},
          {"Hc", &f.coercive_field, u.field()},
          {"squareness", &f.squareness, none},
          {"Hcr", &f.remanent_coercivity, u.field()},
          {"M_Hmax_per_mass", &f.moment_at_max_per_mass, u.moment_per_mass()},
          {"Ms_per_mass", &f.saturation_per_mass, u.moment_per_mass()},
          {"Mr_per_mass", &f.remanence_per_mass, u.moment_per_mass()},
          {"chi_per_mass", &f.susceptibility_per_mass, u.susceptibility_per_mass()}};
}

std::string column(const char* name, const Unit& unit) {
  // "H" with the unit column "mT" gives "H_mT"; a figure without a unit, such as squareness, keeps
  // its bare name.
  return unit.column.empty() ? name : std::string(name) + "_" + unit.column;
}

// "Ms: why; Hc: why" for the figures that have no value, then the figures' notes.
std::string notes_of(const LoopFigures& f, const ReportUnits& u) {
  std::string notes;
  const auto add = [&](const std::string& note) {
    if (!notes.empty()) notes += "; ";
    notes += note;
  };
  // Per-mass figures are left out here, as they would repeat one reason up to four times. The
  // reason is added once below, and only if the moment itself has a value, since otherwise its own
  // note already explains the gap.
  for (const Named& n : summary_figures(f, u))
    if (!n.figure->has_value() && std::string(n.name).find("per_mass") == std::string::npos)
      add(std::string(n.name) + ": " + n.figure->note);
  if (f.moment_at_max.has_value() && !f.moment_at_max_per_mass.has_value())
    add("per mass: " + f.moment_at_max_per_mass.note);
  for (const std::string& note : f.notes) add(note);
  return notes;
}
}  // namespace

std::string points_csv_header(const ReportUnits& units) {
  std::string out;
  // The first five names match the prefix built in points_csv_rows() and the other ten its
  // remaining fields; change both together.
  add_row(out, {"file", "record_line", "sample", "mass_g", "date", "curve", "segment", "point",
                "mirrored", "line", column("H", units.field()), column("dH", units.field()),
                column("M", units.moment()), column("dM", units.moment()),
                column("M_per_mass", units.moment_per_mass())});
  return out;
}

std::string points_csv_rows(const SampleReport& sample, const ReportUnits& units) {
  std::string out;
  const double h = units.field().factor, m = units.moment().factor;
  const double per_mass = units.moment_per_mass().factor;
  // Guards the division below: without a positive mass, M_per_mass is left empty.
  const bool has_mass = sample.mass > 0;
  // The same for every point of the record, so it is built once, with its commas and quoting
  // already in place.
  const std::string head = field(sample.file) + "," + std::to_string(sample.first_line) + "," +
                           field(utf8_name(sample.name)) + "," + point_number(sample.mass) + "," +
                           field(utf8_name(iso_date(sample.date)));
  for (const auto& [curve_name, curve] :
       {std::pair{"remanence", &sample.remanence}, {"hysteresis", &sample.hysteresis}}) {
    for (int s = 1; s <= 5; ++s) {
      const bool mirrored = s >= 4;
      // Segment 4 takes its points from 2 and segment 5 from 3. A point with H 100 and M 2 in
      // segment 2 appears in segment 4 as -100 and -2; dH and dM keep their sign, being widths.
      const int source = mirrored ? s - 2 : s;
      // Point numbers start again at 1 in each segment.
      int point = 0;
      for (const CurvePoint& p : curve->segment[source]) {
        const double moment = mirrored ? -double{p.moment} : double{p.moment};
        add_row(out,
                {head, curve_name, std::to_string(s), std::to_string(++point), mirrored ? "1" : "0",
                 std::to_string(p.line), point_value(mirrored ? -p.field : p.field, h),
                 point_value(p.field_spread, h), point_value(mirrored ? -p.moment : p.moment, m),
                 point_value(p.moment_error, m),
                 has_mass ? plain_number(moment / sample.mass * per_mass) : ""});
      }
    }
  }
  return out;
}

std::string summary_csv_header(const ReportUnits& units) {
  // These twelve names, the value and error pairs, then saturated and notes must stay in the order
  // of summary_csv_row().
  std::vector<std::string> names = {"file",       "record_line", "sample",     "mass_g",
                                    "mass_typed", "date",        "start_time", "source",
                                    "split",      "split_note",  "REM_points", "HIS_points"};
  // The figures belong to a temporary LoopFigures, so only the names and units are read here, not
  // the figure pointers.
  for (const Named& n : summary_figures(LoopFigures{}, units)) {
    names.push_back(column(n.name, n.unit));
    names.push_back("d" + column(n.name, n.unit));
  }
  names.push_back("saturated");
  names.push_back("notes");
  std::string out;
  add_row(out, names);
  return out;
}

std::string summary_csv_row(const SampleReport& sample, const LoopFigures& f,
                            const ReportUnits& units) {
  std::vector<std::string> fields = {field(sample.file),
                                     std::to_string(sample.first_line),
                                     field(utf8_name(sample.name)),
                                     point_number(sample.mass),
                                     field(sample.mass_typed),
                                     field(utf8_name(iso_date(sample.date))),
                                     field(sample.start_time),
                                     sample.from_journal ? "journal" : "collection",
                                     split_name(sample.split),
                                     field(sample.split_note),
                                     std::to_string(sample.remanence_points.size()),
                                     std::to_string(sample.hysteresis_points.size())};
  for (const Named& n : summary_figures(f, units)) {
    // Value and error are scaled together, and both fields are empty when there is no value, so
    // the columns never shift.
    const Figure figure = in_unit(*n.figure, n.unit.factor);
    fields.push_back(figure.value ? plain_number(*figure.value) : "");
    fields.push_back(figure.value ? plain_number(figure.error) : "");
  }
  // Linear comes first and overrides the saturation result. An empty field means that saturation
  // was not determined, which differs from "no".
  fields.push_back(f.linear ? "n/a" : !f.saturated ? "" : (*f.saturated ? "yes" : "no"));
  fields.push_back(field(notes_of(f, units)));
  std::string out;
  add_row(out, fields);
  return out;
}

std::string points_csv(const std::vector<SampleReport>& samples, const ReportUnits& units) {
  std::string out = points_csv_header(units);
  for (const SampleReport& sample : samples) out += points_csv_rows(sample, units);
  return out;
}

std::string summary_csv(const std::vector<SampleReport>& samples, const ReportUnits& units) {
  std::string out = summary_csv_header(units);
  for (const SampleReport& sample : samples)
    out += summary_csv_row(sample, loop_figures(sample, units), units);
  return out;
}
