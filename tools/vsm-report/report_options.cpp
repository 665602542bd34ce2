#include "vsm-report/report_options.h"

#include <charconv>

namespace {
constexpr int kMostSteps = 20;

bool ends_with_case_blind(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

int steps_value(const std::string& text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < 0 ||
      value > kMostSteps)
    throw ReportOptionError{"--steps takes a whole number from 0 to 20, not \"" + text + "\""};
  return value;
}
}  // namespace

ReportOptions parse_report_options(const std::vector<std::string>& args) {
  ReportOptions options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    // "--name VALUE" or "--name=VALUE".
    std::string value;
    bool has_value = false;
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
      has_value = true;
    }
    const auto take_value = [&]() -> std::string {
      if (has_value) return value;
      if (i + 1 >= args.size()) throw ReportOptionError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "--steps") {
      options.steps = steps_value(take_value());
    } else if (arg == "--ini") {
      options.ini_path = take_value();
    } else if (arg == "--csv") {
      options.csv_path = take_value();
    } else if (arg == "--summary-csv") {
      options.summary_csv_path = take_value();
    } else if (arg == "--plot") {
      options.plot_path = take_value();
      if (!ends_with_case_blind(options.plot_path, ".svg") &&
          !ends_with_case_blind(options.plot_path, ".png"))
        throw ReportOptionError{"--plot writes a .svg or a .png file, not \"" + options.plot_path +
                                "\""};
    } else {
      throw ReportOptionError{"unknown option " + arg};
    }
    if (options.ini_path.empty() == false && options.steps)
      throw ReportOptionError{"give --steps or --ini, not both"};
  }
  if (!options.help && !options.version && options.files.empty())
    throw ReportOptionError{"no Collection file given"};
  for (const std::string* output :
       {&options.csv_path, &options.summary_csv_path, &options.plot_path})
    for (const std::string& file : options.files)
      if (!output->empty() && *output == file)
        throw ReportOptionError{"\"" + file + "\" is both an input and an output"};
  return options;
}

std::string report_usage() {
  return R"(Usage: vsm-report [options] FILE.VSM...

Reads Collection files written by the VSM control program (one record per Sample: an "AMO"
line, its "REM" lines, its "HIS" lines) and reports for each Sample:
  Ms     saturation moment: mean |M| of the hysteresis points at +-Hmax, uAm2 (Segment 2
         starts at +Hmax with the value already combined with its partner at -Hmax)
  Mr     remanence: the descending branch (Segments 2 and 3) at H = 0, interpolated, uAm2;
         without a hysteresis curve, the remanence measured after +Hmax
  Hc     coercive field: where the descending branch crosses M = 0, mT (magnitude)
  Mr/Ms  squareness
  Hcr    remanent coercivity: where remanence Segment 3 crosses M = 0, mT (magnitude)
  Ms and Mr per mass, uAm2/g and Am2/kg (1 uAm2/g = 0.001 Am2/kg)
Each figure's error comes from the points' dM and dH, taken as independent standard errors
and combined in quadrature (the mass is taken as exact). A figure the record cannot give
is left empty with the reason.

The Segments of a record are found from the point counts when the StepSequence length N
is known (--steps or --ini), otherwise from the fields; the table says which was used. A
record that fits neither is reported with its lines and not split.

Options:
  --steps N           the StepSequence length N (0 to 20)
  --ini FILE          N from the SEQ.ETAPAS line of this settings file (a VSM.INI)
  --csv FILE          the points, one row each, in file order, columns:
                        file,record_line,sample,mass_g,date,curve,segment,point,line,
                        H_mT,dH_mT,M_uAm2,dM_uAm2,M_per_mass_uAm2_per_g,M_per_mass_Am2_per_kg
                      curve is remanence or hysteresis, segment 1 to 3, point from 1 in
                      its Segment, line the line of the Collection file
  --summary-csv FILE  one row per Sample record, columns:
                        file,record_line,sample,mass_g,date,split,split_note,REM_points,
                        HIS_points,Ms_uAm2,dMs_uAm2,Mr_uAm2,dMr_uAm2,Hc_mT,dHc_mT,
                        squareness,dsquareness,Hcr_mT,dHcr_mT,
                        Ms_per_mass_uAm2_per_g,dMs_per_mass_uAm2_per_g,
                        Mr_per_mass_uAm2_per_g,dMr_per_mass_uAm2_per_g,
                        Ms_per_mass_Am2_per_kg,dMs_per_mass_Am2_per_kg,
                        Mr_per_mass_Am2_per_kg,dMr_per_mass_Am2_per_kg,notes
  --plot FILE.svg     M against H, one panel per Sample, with error bars: hysteresis
  --plot FILE.png       solid with markers, its mirror half (Segments 4, 5) dotted,
                        remanence dashed (SVG) or in its own colour (PNG, 640 x 480)
  -h, --help          this text
  --version           the program's version and the git revision it was built from

CSV files: a header row, comma-separated, '.' as the decimal point, UTF-8, CR LF line
ends, a field quoted when it holds a comma, a quotation mark or a line end; an empty field
where the record gives no value. The table goes to standard output; problems in the input
go to standard error as FILE:LINE: message, and the other records are still reported.

Exit status: 0 everything read and written; 1 problems in the input were reported;
2 a bad command line or settings file; 3 an output file could not be written.
)";
}
