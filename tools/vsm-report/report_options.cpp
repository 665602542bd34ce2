/*
 * Turns the argument list into a checked ReportOptions, or throws ReportOptionError with the text
 * to print. read_command_line first separates options from operands by a table;
 * parse_report_options then converts each option's value with the small helpers, and last come the
 * checks that involve more than one option. Those wait until the loop has ended, so the order of
 * the options does not matter to them. Paths are only compared and stored here, not opened. The
 * remaining functions supply the usage text, the error line and the decision where the table goes.
 */
#include "vsm-report/report_options.h"

#include <charconv>
#include <cmath>

#include "platform/command_line.h"

namespace {
// Inclusive limit. The message in steps_value and the usage text spell out the 20 themselves, so a
// new limit has to be entered there too.
constexpr int kMostSteps = 20;

// Only the letters of text are folded, so suffix must be given in lower case: "LOOP.SVG" matches
// ".svg", but nothing would match ".SVG". Bytes outside A to Z are compared as they are.
bool ends_with_case_blind(const std::string& text, const std::string& suffix) {
  // Keeps the unsigned subtraction below from wrapping: a text of 1 character against ".svg" would
  // give an index of 1 - 4.
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The whole text must be the number: from_chars skips no leading blanks and takes no plus sign, so
// " 5" and "+5" are refused, while "07" gives 7.
int steps_value(const std::string& text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Each test catches something the others let through. "99999999999" overflows and leaves value
  // at 0, which is in range, so only ec tells; "12x" reads 12 and stops at the x, so only ptr
  // tells; "-1" reads cleanly and fails on the range. An empty text fails through ec.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < 0 ||
      value > kMostSteps)
    throw ReportOptionError{"--steps takes a whole number from 0 to 20, not '" + text + "'"};
  return value;
}
// "MIN:MAX", both finite and MIN below MAX.
AxisRange range_value(const std::string& option, const std::string& text) {
  double low = 0, high = 0;
  const char* end = text.data() + text.size();
  const auto first = std::from_chars(text.data(), end, low);
  // The order of the tests matters: first.ptr may be dereferenced only when it is not end, and the
  // second number is read only once the colon is found. For "-50:50" the first read stops at the
  // colon with low = -50, and the second reaches end with high = 50. "5:5" fails on low < high.
  // from_chars also accepts "inf" and "nan", hence isfinite.
  const bool read = first.ec == std::errc{} && first.ptr != end && *first.ptr == ':' &&
                    [&] {
                      const auto second = std::from_chars(first.ptr + 1, end, high);
                      // Reaching end refuses a unit or other trailing text, as in "0:10mT"; with
                      // "5:" the second read has no characters and fails through ec.
                      return second.ec == std::errc{} && second.ptr == end;
                    }() &&
                    std::isfinite(low) && std::isfinite(high) && low < high;
  if (!read)
    throw ReportOptionError{"--" + option +
                            " takes MIN:MAX, two numbers with MIN below MAX, not '" + text + "'"};
  return {low, high};
}
}  // namespace

ReportOptions parse_report_options(const std::vector<std::string>& args) {
  // Each row holds the long name, the short letter (0 for none) and whether a value follows. The
  // names must match the strings compared in the loop below: a row without a branch there would be
  // accepted and have no effect.
  static constexpr OptionEntry kOptionTable[] = {
      {"steps", 0, true},       {"ini", 0, true},          {"csv", 0, true},
      {"summary-csv", 0, true}, {"units", 0, true},        {"plot", 0, true},
      {"field-range", 0, true}, {"moment-range", 0, true}, {"help", 'h', false},
      {"version", 'V', false},
  };
  CommandLine line;
  try {
    line = read_command_line(kOptionTable, args, Operands::anywhere);
  } catch (const CommandLineError& error) {
    // Rethrown as this parser's own type, so a caller has one kind of usage error to catch.
    throw ReportOptionError{error.message};
  }
  ReportOptions options;
  // Only the operands are moved out; line.options stays intact for the loop.
  options.files = std::move(line.operands);
  for (const auto& [name, given_value] : line.options) {
    const std::string value = given_value.value_or("");
    if (name == "steps") {
      options.steps = steps_value(value);
    } else if (name == "ini") {
      options.ini_path = value;
    } else if (name == "csv") {
      options.csv_path = value;
    } else if (name == "summary-csv") {
      options.summary_csv_path = value;
    } else if (name == "units") {
      if (value != "si" && value != "cgs")
        throw ReportOptionError{"--units takes si or cgs, not '" + value + "'"};
      // The test above has left two possible values, so whatever is not si is cgs.
      options.units.system = value == "si" ? UnitSystem::si : UnitSystem::cgs;
    } else if (name == "plot") {
      // "-" needs no ending. run_report later picks PNG by the same ending, also ignoring case,
      // and draws anything else as SVG, so another format would have to be added in both places.
      if (value != kStandardOutput && !ends_with_case_blind(value, ".svg") &&
          !ends_with_case_blind(value, ".png"))
        throw ReportOptionError{"--plot writes a .svg or a .png file, not '" + value + "'"};
      options.plot_path = value;
    } else if (name == "field-range") {
      // Kept as typed, without conversion, so --units may come before or after the ranges.
      options.plot_ranges.field = range_value("field-range", value);
    } else if (name == "moment-range") {
      options.plot_ranges.moment = range_value("moment-range", value);
    } else if (name == "help") {
      options.help = true;
    } else if (name == "version") {
      options.version = true;
    }
  }
  // Tests whether steps was given, not its value: --steps 0 together with --ini is refused as
  // well.
  if (!options.ini_path.empty() && options.steps)
    throw ReportOptionError{"give --steps or --ini, not both"};
  // --help and --version lift only the need for a file; a bad value elsewhere, such as --steps 21,
  // still throws.
  if (!options.help && !options.version && options.files.empty())
    throw ReportOptionError{"no Collection file given"};
  // Each comparison adds 0 or 1. With --csv - and --plot - the sum is 2, and the two outputs would
  // be mixed in one stream.
  int to_stdout = 0;
  for (const std::string* output :
       {&options.csv_path, &options.summary_csv_path, &options.plot_path})
    to_stdout += *output == kStandardOutput;
  if (to_stdout > 1) throw ReportOptionError{"only one output can go to standard output (-)"};
  // An output named like an input would replace the measurements it is made from. Outputs not
  // asked for have an empty path and are skipped.
  for (const std::string* output :
       {&options.csv_path, &options.summary_csv_path, &options.plot_path})
    for (const std::string& file : options.files)
      if (!output->empty() && *output == file)
        throw ReportOptionError{"'" + file + "' is both an input and an output"};
  return options;
}

// Paths not given are empty and so differ from "-": without output options the result is true. As
// the parser allows one "-" at most, standard output carries either the table or that single
// output.
bool ReportOptions::table_to_stdout() const {
  return csv_path != kStandardOutput && summary_csv_path != kStandardOutput &&
         plot_path != kStandardOutput;
}

// The line end is included, so the result can be written as it is.
std::string usage_error_text(const std::string& message) {
  return command_line_error_text("vsm-report", message) + "\n";
}

// The raw string begins directly after its opening parenthesis, so no blank line comes first, and
// it ends with a line end. Limits, column names and exit statuses are repeated here by hand and
// must be changed along with the code that sets them.
std::string report_usage() {
  return R"(Usage: vsm-report [options] FILE.VSM...

Reads Collection files written by the VSM control program (one record per Sample: an "AMO"
line, its "REM" lines, its "HIS" lines) and reports for each Sample, with its standard
error, in the units of --units:
  M(Hmax)  the moment at +Hmax, signed (Segment 2's first point, already combined with its
           partner at -Hmax)
  Ms       saturation moment: the straight line through both branches over the top part of
           the field range (|H| >= 70 % of Hmax, at least the two highest steps) at H = 0,
           the high-field slope taken off
  chi      high-field susceptibility: that line's slope, for every Sample (per mass: the
           mass susceptibility)
  Mr       remanence: the descending branch (Segments 2 and 3) at H = 0; without a
           hysteresis curve, the remanence measured after +Hmax
  Hc       coercive field: where the descending branch crosses M = 0 (magnitude)
  Mr/Ms    squareness
  Hcr      remanent coercivity: where remanence Segment 3 crosses M = 0 (magnitude)
Mr, Hc and Hcr come from the mean of the two quartics through the five points of either
window around the crossing (3 + 2 and 2 + 3 of the six points about it; fewer points: the
cubic through the four around it, a quadratic or a line). Each error combines the
statistical error (the points' dM and dH carried through the fit, and for moments the
calibration's moment scale error) with the model error (the two quartics err to opposite
sides: that of a crossing anywhere between them, their distance / sqrt(12); for a cubic,
half the largest distance to the cubics through the windows shifted one point either way;
where no cubic is centred on the crossing, at least that of a crossing anywhere between
the two points around it). A loop whose Mr lies within 3 of its errors
of 0 has no significant opening: it gets no Mr, Hc or Hcr and is told by chi. "not
saturated" stands beside M(Hmax), Ms and Mr/Ms when the branches in the top part of the
field range are more than 3 errors apart.

Beside FILE.VSM its journal FILE.VSM.jsonl, when there, gives each record's unrounded
values, the mass as typed and the calibration's error. Without it the record's values are
rounded to 2 decimals: each carries the rounding's 0.01/sqrt(12) (0.1/sqrt(12) from 100000
on, where 7 digits end), a dM or dH written 0 is below 0.005 (taken as 0.005/sqrt(3)), the
mass carries its rounding, and the calibration's error is not known. Every field carries
the converter's count (field_scale/sqrt(12)) with its dH. A point of Segments 2 and 3 is
the mean of two measurements: its error is sqrt(e1^2 + e2^2)/2 from the journal's
measured points, dM/sqrt(2) from the file alone.

The Segments of a record are found from the point counts when the StepSequence length N
is known (--steps or --ini), otherwise from the fields; the table says which was used. A
record that fits neither is reported with its lines and not split.

Options:
  --steps N           the StepSequence length N (0 to 20)
  --ini FILE          N from the SEQ.ETAPAS line of this settings file (a VSM.INI)
  --units si|cgs      the units of the table, the CSV files and the plot: si (default)
                      uAm2, mT, per mass Am2/kg and m3/kg; cgs emu, Oe, per mass emu/g and
                      emu/(g Oe)
  --csv FILE          the points, one row each, with the columns file, record_line, sample,
                      mass_g, date, curve, segment, point, mirrored, line, H_mT, dH_mT,
                      M_uAm2, dM_uAm2, M_per_mass_Am2_per_kg (with cgs: H_Oe, dH_Oe, M_emu,
                      dM_emu, M_per_mass_emu_per_g); curve is remanence or hysteresis;
                      segment 1 to 5, where 4 and 5 are the mirror images of 2 and 3
                      (mirrored 1, line the line mirrored); point from 1 in its Segment;
                      line the line of the Collection file
  --summary-csv FILE  one row per Sample record, with the columns file, record_line, sample,
                      mass_g, mass_typed, date, start_time, source, split, split_note,
                      REM_points, HIS_points, then the value and error (d...) of M_Hmax, Ms,
                      chi, Mr, Hc, squareness, Hcr, M_Hmax_per_mass, Ms_per_mass,
                      Mr_per_mass, chi_per_mass with their units, then saturated (yes, no,
                      n/a for a moment linear in H, or empty) and notes
  --plot FILE         M against H in FILE.svg or FILE.png (640 x 480), one panel per
                      Sample, with error bars: hysteresis solid with markers, its mirror
                      half (Segments 4, 5) dotted, remanence dashed (SVG) or in its own
                      colour (PNG); the legend above the panels, ticks at round values. A
                      PNG holds at most 16 panels: more records are refused (status 3)
  --field-range MIN:MAX
                      the field axis of every panel, in the units of --units (default:
                      each panel's own, symmetric about 0); points beyond it are cut off
  --moment-range MIN:MAX
                      the same for the moment axis
  -h, --help          this text
  -V, --version       the program's version and the git revision it was built from
  --                  ends the options: every argument after it is a Collection file

An output FILE given as - goes to standard output (the plot as SVG); the table is then not
written. CSV files: a header row, comma-separated, '.' as the decimal point, UTF-8, CR LF
line ends, a field quoted when it holds a comma, a quotation mark or a line end; an empty
field where the record gives no value; dates as yyyy-mm-dd. The table goes to standard
output; problems in the input go to standard error as FILE:LINE: message, and the other
records are still reported. In the table a figure that means nothing for the loop reads
n/a (Mr, Hc, Hcr and Mr/Ms without a significant opening), one the record cannot give -.

Exit status:
  0  everything read and written
  1  problems in the input were reported
  2  a bad command line or settings file
  3  an output could not be written (--help or --version included)
)";
}
