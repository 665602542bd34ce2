// What vsm-report writes: the terminal table, the two CSV files, the SVG and PNG figures,
// and the command line with its exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cycle_records.h"
#include "display/screen.h"
#include "support/test_screen.h"
#include "support/worked_example.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/png_plot.h"
#include "vsm-report/report_options.h"
#include "vsm-report/report_run.h"
#include "vsm-report/report_table.h"
#include "vsm-report/svg_plot.h"

namespace {
namespace fs = std::filesystem;

// Reads the worked example as a Collection named W.VSM. The issues stay in a local list that no
// caller sees, so a parsing problem shows up here through the records alone. The default of 3
// steps fits the example's own segments.
std::vector<SampleReport> worked(std::optional<int> steps = 3) {
  std::vector<ReportIssue> issues;
  return read_collection_text(kWorkedExample, "W.VSM", steps, issues);
}

// Splits CSV text at its line feeds and checks that every row ends in a carriage return, which it
// then takes off, so the expected rows can be written without line ends. The line end of the last
// row adds no empty row after it.
std::vector<std::string> rows_of(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream in(csv);
  for (std::string row; std::getline(in, row);) {
    EXPECT_TRUE(!row.empty() && row.back() == '\r') << row;
    row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

// Counts the commas outside quotation marks, plus one. A doubled quotation mark inside a quoted
// field flips the state twice and so leaves it as it was: a,"b,""c""" counts as 2 fields.
std::size_t fields_in(const std::string& row) {
  std::size_t fields = 1;
  bool quoted = false;
  for (const char c : row) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++fields;
  }
  return fields;
}

TEST(ReportOutputs, PointsCsvHoldsAllFiveSegmentsInTheChosenUnits) {
  // The rows run curve by curve, mirrors after their measured points: 1 to 5 are measured
  // remanence, 6 to 8 its mirrors, 9 to 14 measured hysteresis and 15 to 18 its mirrors. The
  // indices used below rest on this order.
  const auto rows = rows_of(points_csv(worked()));
  // 5 REM and 6 HIS lines, and the mirrors of REM Segments 2, 3 (1 + 2) and HIS (2 + 2).
  ASSERT_EQ(rows.size(), 1u + 11 + 3 + 4);
  EXPECT_EQ(rows[0],
            "file,record_line,sample,mass_g,date,curve,segment,point,mirrored,line,H_mT,dH_mT,"
            "M_uAm2,dM_uAm2,M_per_mass_Am2_per_kg");
  // The last column is the moment over the mass, in SI units: 0.04 uAm2 / 0.25 g = 0.16 uAm2/g =
  // 0.00016 Am2/kg.
  EXPECT_EQ(rows[1],
            "W.VSM,1,AMOSTRA 1,0.25,1996-03-05,remanence,1,1,0,2,0,0.02,0.04,0.01,0.00016");
  // The single remanence point of Segment 4 mirrors Segment 2's (line 4).
  EXPECT_EQ(rows[6],
            "W.VSM,1,AMOSTRA 1,0.25,1996-03-05,remanence,4,1,1,4,-499.62,0.05,-40.1,0.03,-0.1604");
  // Rows 9 and 10 hold the two points of Segment 1, so row 11 is the first point of Segment 2, at
  // +Hmax.
  EXPECT_EQ(rows[11],
            "W.VSM,1,AMOSTRA 1,0.25,1996-03-05,hysteresis,2,1,0,9,499.71,0.04,150.21,0.03,0.60084");
  // A mirrored point changes the sign of its field and moment but not of their errors, and keeps
  // the line number of the point it was measured as.
  EXPECT_EQ(rows.back(),
            "W.VSM,1,AMOSTRA 1,0.25,1996-03-05,hysteresis,5,2,1,12,199.9,0.03,60.1,0.02,0.2404");

  // The errors are converted with their values: 0.04 mT becomes 0.4 Oe and 0.03 uAm2 becomes 3e-05
  // emu. The value per mass keeps its number, because 1 Am2/kg is 1 emu/g.
  const auto cgs = rows_of(points_csv(worked(), {UnitSystem::cgs}));
  EXPECT_EQ(cgs[0],
            "file,record_line,sample,mass_g,date,curve,segment,point,mirrored,line,H_Oe,dH_Oe,"
            "M_emu,dM_emu,M_per_mass_emu_per_g");
  // 499.71 mT = 4997.1 Oe, 150.21 uAm2 = 0.15021 emu, per mass 0.60084 emu/g.
  EXPECT_EQ(
      cgs[11],
      "W.VSM,1,AMOSTRA 1,0.25,1996-03-05,hysteresis,2,1,0,9,4997.1,0.4,0.15021,3e-05,0.60084");
}

TEST(ReportOutputs, NamesInUtf8QuotedWhereNeededAndEmptyFieldsForMissingValues) {
  // A name with a comma, a quotation mark and CP437 letters (0x87 c-cedilla, 0xA0 a-acute),
  // of mass 0: no per-mass values.
  std::vector<ReportIssue> issues;
  // Four steps of kind "R" give 3 + 1 + 3 measured points in Segments 1 to 3, and the 4 of
  // Segments 2 and 3 are mirrored: the 7 + 4 rows expected below.
  auto records = read_collection_text(cycle_record({0, 100, 300, 500}, {"R", false, 0}, "FE", 0),
                                      "N.VSM", 4, issues);
  ASSERT_EQ(records.size(), 1u);
  // The name is put into the record after reading, so the test concerns the writing of the CSV and
  // not how a Collection line quotes its items. The O may follow \xa0 directly because it is not a
  // hexadecimal digit; a letter from A to F there would be taken into the escape.
  records[0].name = "FE,\"A\" \x87\xa0O";
  const auto points = rows_of(points_csv(records));
  ASSERT_EQ(points.size(), 1u + 7 + 4);
  // The comma makes the field need quotation marks, the marks inside it are doubled, and the two
  // CP437 bytes come out as Unicode letters.
  EXPECT_TRUE(points[1].starts_with("N.VSM,1,\"FE,\"\"A\"\" \u00e7\u00e1O\",0,")) << points[1];
  // The value per mass is the last column, so a row without one ends in its comma. Leaving the
  // comma out would give the row one field fewer than the header.
  EXPECT_TRUE(points[1].ends_with(",")) << points[1];
  const auto summary = rows_of(summary_csv(records));
  ASSERT_EQ(summary.size(), 2u);
  // The notes hold free text, so this also checks that a comma inside them does not add a column.
  EXPECT_EQ(fields_in(summary[1]), fields_in(summary[0]));
  EXPECT_NE(summary[1].find("Ms: no hysteresis curve"), std::string::npos) << summary[1];
  EXPECT_NE(summary[1].find("Hc: no hysteresis curve"), std::string::npos) << summary[1];
}

TEST(ReportOutputs, SummaryCsvHoldsTheFiguresOfEveryRecord) {
  const auto rows = rows_of(summary_csv(worked()));
  ASSERT_EQ(rows.size(), 2u);
  // 12 columns identify the record and count its points, 11 figures take a value and an error
  // column each, and 2 columns close the row: 36 in all. A figure added to the summary changes
  // this number.
  EXPECT_EQ(fields_in(rows[0]), 12u + 2 * 11 + 2);
  EXPECT_EQ(fields_in(rows[1]), fields_in(rows[0]));
  EXPECT_TRUE(
      rows[0].starts_with("file,record_line,sample,mass_g,mass_typed,date,start_time,"
                          "source,split,split_note,REM_points,HIS_points,M_Hmax_uAm2,"
                          "dM_Hmax_uAm2,Ms_uAm2,dMs_uAm2,chi_uAm2_per_mT,"))
      << rows[0];
  // The two empty fields are the mass as typed and the start time, which this record does not
  // have.
  EXPECT_TRUE(rows[1].starts_with("W.VSM,1,AMOSTRA 1,0.25,,1996-03-05,,collection,counts,"))
      << rows[1];
  EXPECT_NE(rows[1].find(",5,6,150.21,"), std::string::npos) << rows[1];  // M(Hmax)
  // The worked example's branches are far apart at 200 mT: no Ms or chi (empty columns).
  EXPECT_NE(rows[1].find(",5,6,150.21,0.02140872,,,,,"), std::string::npos) << rows[1];
  // The "no" stands in the column for saturation, and the notes that follow begin with the reason
  // the Ms columns are empty.
  EXPECT_NE(rows[1].find(",no,\"Ms: not saturated (the branches"), std::string::npos) << rows[1];
}

TEST(ReportOutputs, TableShowsEachSampleItsSplitItsFiguresAndNotes) {
  const std::string table = report_table(worked());
  EXPECT_NE(table.find("AMOSTRA 1  0.25 g  1996-03-05  (W.VSM, lines 1-12)"), std::string::npos)
      << table;
  // With N = 3 steps, Segments 1 and 3 hold N - 1 = 2 points in both curves, while Segment 2 holds
  // 1 for the remanence and 2 for the hysteresis.
  EXPECT_NE(table.find("Segments: counts, N = 3, start at H0: REM 2+1+2, HIS 2+2+2"),
            std::string::npos);
  // The error is shown to two significant digits and the value to the same decimal, so 150.21
  // gains a zero to stand beside 0.021.
  EXPECT_NE(table.find("M(Hmax)  150.210 \u00b1 0.021  not saturated"), std::string::npos) << table;
  EXPECT_NE(table.find("Note: not saturated"), std::string::npos) << table;
  EXPECT_NE(table.find("Note: from the Collection file alone"), std::string::npos) << table;
  EXPECT_NE(report_table(worked(), {UnitSystem::cgs}).find("emu/Oe"), std::string::npos);
  EXPECT_EQ(report_table({}), "No Sample records.\n");
}

TEST(ReportOutputs, SvgDrawsEachSplitSampleInItsOwnPanel) {
  auto records = worked();
  records.push_back(records[0]);
  // Written as they are, the characters & and < would make the SVG malformed XML, so the name has
  // to come out as entities.
  records[1].name = "B & <C>";
  const std::string svg = svg_plot(records);
  EXPECT_TRUE(svg.starts_with("<?xml"));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("B &amp; &lt;C&gt;"), std::string::npos);
  EXPECT_NE(svg.find("H (mT)"), std::string::npos);
  EXPECT_NE(svg.find("M (\u00b5Am\u00b2)"), std::string::npos);
  // In CGS units the axes say so, and the field's ticks reach 10 times as far.
  const std::string cgs = svg_plot(records, {UnitSystem::cgs});
  EXPECT_NE(cgs.find(">H (Oe)<"), std::string::npos);
  EXPECT_NE(cgs.find(">M (emu)<"), std::string::npos);
  EXPECT_NE(cgs.find(">4000<"), std::string::npos);
  // The largest field is 499.71 mT or 4997.1 Oe, so a tick at 4000 belongs to the CGS axis.
  // Finding it in the SI figure would mean that the units had leaked into the default.
  EXPECT_EQ(svg.find(">4000<"), std::string::npos);
  EXPECT_NE(svg.find("width=\"1040\""), std::string::npos);            // two panels side by side
  EXPECT_NE(svg.find("stroke-dasharray=\"6 3\""), std::string::npos);  // remanence
  // 6 HIS and 5 REM points per panel, each with a marker.
  std::size_t circles = 0, squares = 0;
  // Each search starts one character after the last match, which keeps the loop moving forward
  // until nothing more is found.
  for (std::size_t at = 0; (at = svg.find("<circle", at)) != std::string::npos; ++at) ++circles;
  for (std::size_t at = 0; (at = svg.find("<rect x=", at)) != std::string::npos; ++at) ++squares;
  // Two panels of 6 hysteresis points give 12 circles. The squares are 2 x 5 remanence markers, 2
  // frames and 2 clipping rectangles, 14 in all; any other rectangle written with x as its first
  // attribute would upset this count.
  EXPECT_EQ(circles, 12u);
  EXPECT_EQ(squares, 10u + 2 + 2);  // and the two plot frames and the rectangles they clip to
}

// --units cgs reaches every text, the dates are ISO 8601, the legend stands outside the
// panels, and a range given for an axis is the one drawn, with round ticks and labels.
TEST(ReportOutputs, UnitsDatesRangesAndTicks) {
  const ReportUnits cgs{UnitSystem::cgs};
  const std::string table = report_table(worked(), cgs);
  // These numbers sit inside sentences, not columns, so they show that the notes are converted
  // too: 499.71 mT is told as 4997 Oe, and the gap of 0.0353 emu is 35.3 uAm2.
  EXPECT_NE(table.find("+Hmax = 4997 Oe, line 9"), std::string::npos) << table;
  EXPECT_NE(table.find("at |H| >= 1994 Oe"), std::string::npos) << table;
  EXPECT_NE(table.find("branches are still 0.0353 emu apart"), std::string::npos) << table;
  const std::string summary = summary_csv(worked(), cgs);
  // One SI unit left in any note or column heading is enough to fail. The space before mT keeps
  // the search to a unit written after a number or a word.
  for (const std::string& text : {table, summary}) {
    EXPECT_EQ(text.find(" mT"), std::string::npos) << text;
    EXPECT_EQ(text.find("uAm2"), std::string::npos) << text;
  }

  auto records = worked();
  // A range is given for the field alone, so the moment's axis still chooses its own. From -100 to
  // 100 the round ticks fall every 50.
  const std::string svg = svg_plot(records, {}, {AxisRange{-100, 100}, std::nullopt});
  EXPECT_NE(svg.find("AMOSTRA 1  0.25 g  1996-03-05"), std::string::npos);
  EXPECT_EQ(svg.find("05/03/1996"), std::string::npos);
  // A legend that was not drawn fails here as well, since its position would then be npos, the
  // largest value there is.
  EXPECT_LT(svg.find("hysteresis (HIS)"), svg.find("<g>"));  // above the first panel
  for (const std::string label : {">-100<", ">-50<", ">0<", ">50<", ">100<"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  EXPECT_EQ(svg.find(">400<"), std::string::npos);
  // With a narrowed range many points lie outside the axes, and the clipping rectangle keeps their
  // lines and markers within the plot.
  EXPECT_NE(svg.find("clip-path=\"url(#plot0)\""), std::string::npos);

  // One panel over the whole screen: the field's labels on the last row, the moment's in
  // the columns left of the plot, each at a round value.
  TestScreen png;
  draw_png_heading(png.screen);
  draw_png_panel(png.screen, records[0], 0, 1);
  EXPECT_NE(png.screen.row_text(3).find("AMOSTRA 1  0.25 g  1996-03-05"), std::string::npos);
  const std::string field_labels = png.screen.row_text(Screen::kRows);
  // The zero is looked for with a space on both sides, as otherwise the zeros of 200 and 400 would
  // satisfy it.
  for (const std::string label : {"-400", "-200", " 0 ", "200", "400"})
    EXPECT_NE(field_labels.find(label), std::string::npos) << field_labels;
  std::string moment_labels;
  // Takes the 8 columns left of the plot from each row and closes them with a bar, so that a label
  // found below must also end at its proper column.
  for (int row = 3; row <= Screen::kRows; ++row)
    moment_labels += png.screen.row_text(row).substr(0, 8) + "|";
  // The two spaces before 100 and 150 keep the negative labels from passing for the positive ones.
  for (const std::string label : {" -150 |", " -100 |", "    0 |", "  100 |", "  150 |"})
    EXPECT_NE(moment_labels.find(label), std::string::npos) << moment_labels;

  TestScreen zoomed;
  // The ranges are in the units of the figure, here the default mT and uAm2.
  draw_png_panel(zoomed.screen, records[0], 0, 1, {}, {AxisRange{-50, 50}, AxisRange{-20, 60}});
  const std::string zoomed_labels = zoomed.screen.row_text(Screen::kRows);
  EXPECT_NE(zoomed_labels.find("-50"), std::string::npos) << zoomed_labels;
  EXPECT_NE(zoomed_labels.find("50"), std::string::npos) << zoomed_labels;
  EXPECT_EQ(zoomed_labels.find("400"), std::string::npos) << zoomed_labels;
}

TEST(ReportOutputs, SaturationIsNotApplicableToALinearMoment) {
  const auto records = worked();
  LoopFigures f = loop_figures(records[0]);
  // The worked example is not linear, so the flag is set by hand: the test concerns how the
  // outputs word it, not how it is found.
  f.linear = true;
  // The header and row are made separately here because summary_csv computes the figures itself
  // and would not take the altered ones.
  const auto rows = rows_of(summary_csv_header({}) + summary_csv_row(records[0], f, {}));
  EXPECT_NE(rows[1].find(",n/a,"), std::string::npos) << rows[1];
  // The worked example has a remanence, so its value is removed too. The figure is then empty
  // because it does not apply, which the table tells as n/a.
  f.remanence.value.reset();
  f.remanence.applies = false;
  EXPECT_NE(sample_table(records[0], f, {}).find("  Mr       n/a"), std::string::npos)
      << sample_table(records[0], f, {});
}

TEST(ReportOutputs, PngDrawsOnTheProgramsScreen) {
  TestScreen test;
  draw_png_plot(test.screen, worked());
  // The screen holds CP437 bytes, 0xE6 for the micro sign and 0xFD for the superscript two. The
  // literal is broken after \xe6 because the A of Am is a hexadecimal digit and would otherwise be
  // read as part of the escape.
  EXPECT_TRUE(
      test.screen.row_text(1).starts_with("vsm-report: M (\xe6"
                                          "Am\xfd) against H (mT)"));
  EXPECT_NE(test.screen.row_text(3).find("AMOSTRA 1  0.25 g  1996-03-05"), std::string::npos);
  int yellow = 0, cyan = 0;
  // Text rows are 16 pixels high, so the count starts below the third row and leaves out the
  // heading and the panel's title. What remains of colours 14 and 11 comes from the drawing
  // itself.
  for (int y = 3 * 16; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) {
      yellow += test.screen.pixel(x, y) == 14;
      cyan += test.screen.pixel(x, y) == 11;
    }
  EXPECT_GT(yellow, 100);
  EXPECT_GT(cyan, 100);
}

TEST(ReportOptions, TheCommandLine) {
  // Mixes the accepted forms: a value as the next argument or after an equals sign, input files
  // before and after the options, and a plot extension in capitals.
  const ReportOptions o =
      parse_report_options({"A.VSM", "--steps", "18", "--csv=p.csv", "--summary-csv", "s.csv",
                            "--plot", "f.PNG", "B.VSM"});
  EXPECT_EQ(o.files, (std::vector<std::string>{"A.VSM", "B.VSM"}));
  EXPECT_EQ(o.steps, 18);
  EXPECT_EQ(o.csv_path, "p.csv");
  EXPECT_EQ(o.summary_csv_path, "s.csv");
  EXPECT_EQ(o.plot_path, "f.PNG");
  EXPECT_TRUE(parse_report_options({"--help"}).help);
  EXPECT_TRUE(parse_report_options({"--version"}).version);
  EXPECT_EQ(parse_report_options({"A.VSM", "--units=cgs"}).units.system, UnitSystem::cgs);
  // A value that starts with a minus sign is still taken as the option's value and not as another
  // option, whichever way it is joined.
  const ReportOptions ranged =
      parse_report_options({"A.VSM", "--field-range", "-20:20", "--moment-range=-1.5e-3:2e-3"});
  ASSERT_TRUE(ranged.plot_ranges.field && ranged.plot_ranges.moment);
  EXPECT_EQ(ranged.plot_ranges.field->low, -20);
  EXPECT_EQ(ranged.plot_ranges.field->high, 20);
  EXPECT_EQ(ranged.plot_ranges.moment->low, -1.5e-3);
  EXPECT_TRUE(parse_report_options({"-V"}).version);
  EXPECT_EQ(usage_error_text("unknown option '--x'"),
            "vsm-report: unknown option '--x' (see vsm-report --help)\n");
  // After "--" every argument is a file, even one that looks like an option. A single "-" counts
  // as a file without it.
  EXPECT_EQ(parse_report_options({"--", "--odd.vsm", "-h"}).files,
            (std::vector<std::string>{"--odd.vsm", "-h"}));
  EXPECT_EQ(parse_report_options({"-", "A.VSM"}).files, (std::vector<std::string>{"-", "A.VSM"}));
  // Each entry pairs a command line with the start of the message it must give. A new rule of the
  // parser can be tested by adding an entry.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{}, "no Collection file given"},
      {{"A.VSM", "--steps", "21"}, "--steps takes a whole number from 0 to 20"},
      {{"A.VSM", "--steps", "x"}, "--steps takes a whole number"},
      {{"A.VSM", "--steps"}, "--steps needs a value"},
      {{"A.VSM", "--plot", "f.pdf"}, "--plot writes a .svg or a .png file"},
      {{"A.VSM", "--steps", "3", "--ini", "VSM.INI"}, "give --steps or --ini, not both"},
      {{"A.VSM", "--csv", "A.VSM"}, "'A.VSM' is both an input and an output"},
      {{"A.VSM", "--colour"}, "unknown option '--colour'"},
      {{"A.VSM", "--help=all"}, "--help takes no value"},
      {{"A.VSM", "--s", "3"}, "option '--s' is ambiguous: --steps or --summary-csv"},
      {{"A.VSM", "--units", "imperial"}, "--units takes si or cgs"},
      {{"A.VSM", "--field-range", "20:-20"}, "--field-range takes MIN:MAX, two numbers"},
      {{"A.VSM", "--field-range", "-20"}, "--field-range takes MIN:MAX"},
      {{"A.VSM", "--moment-range", "1:"}, "--moment-range takes MIN:MAX"},
      {{"A.VSM", "--moment-range", "a:b"}, "--moment-range takes MIN:MAX"},
      {{"A.VSM", "--moment-range", "0:inf"}, "--moment-range takes MIN:MAX"},
      {{"A.VSM", "--csv", "-", "--plot", "-"}, "only one output can go to standard output"},
  };
  for (const auto& [args, message] : bad) {
    try {
      parse_report_options(args);
      // Reached when the parser accepts what it should refuse. The failure is recorded and the
      // loop goes on to the remaining entries.
      ADD_FAILURE() << message;
    } catch (const ReportOptionError& error) {
      // Comparing the start alone lets an entry leave out the end of a longer message, as the one
      // for "--steps x" does with the permitted range.
      EXPECT_TRUE(error.message.starts_with(message)) << error.message;
    }
  }
}

// Gives each test its own temporary directory and runs the report inside the test process, with
// its two output streams caught in files.
struct ReportRun : ::testing::Test {
  fs::path dir;
  ReportRun() {
    // mkdtemp writes the final name over the six X characters, so it needs a buffer it may change
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "vsm-report-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~ReportRun() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Writes the bytes as given, line ends included. The stream is a temporary, closed at the end of
  // the statement, so the file is complete before the report reads it.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs with these options; the standard output and error as texts.
  int run(const ReportOptions& options, std::string& out, std::string& err) const {
    // run_report takes C streams. A file from tmpfile can be written and then read back, and it
    // disappears when it is closed.
    std::FILE* out_file = std::tmpfile();
    std::FILE* err_file = std::tmpfile();
    const int status = run_report(options, out_file, err_file);
    for (auto [file, text] : {std::pair{out_file, &out}, {err_file, &err}}) {
      std::rewind(file);
      // The tests reuse the same two strings from run to run, so the text of the previous run has
      // to go first.
      text->clear();
      // The character is kept in an int so that a byte of 0xFF is not mistaken for the end of the
      // file.
      for (int c; (c = std::fgetc(file)) != EOF;) *text += static_cast<char>(c);
      std::fclose(file);
    }
    return status;
  }
};

TEST_F(ReportRun, WritesEveryOutputAndTellsProblemsByItsStatus) {
  write("W.VSM", kWorkedExample);
  // The three steps of SEQ.ETAPAS give N = 3. options.steps stays unset, so the split found below
  // comes from the settings file.
  write("VSM.INI", "SEQ.ETAPAS,0,200,500\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n");
  ReportOptions options;
  options.files = {path("W.VSM")};
  options.ini_path = path("VSM.INI");
  options.csv_path = path("p.csv");
  options.summary_csv_path = path("s.csv");
  options.plot_path = path("f.svg");
  std::string out, err;
  EXPECT_EQ(run(options, out, err), kReportCleanStatus) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("Segments: counts, N = 3"), std::string::npos) << out;
  std::vector<ReportIssue> issues;
  // The expected files are made from the same path with the same N and compared byte for byte, so
  // the command may add nothing of its own to them.
  const auto records = read_collection(path("W.VSM"), 3, issues);
  EXPECT_EQ(read("p.csv"), points_csv(records));
  EXPECT_EQ(read("s.csv"), summary_csv(records));
  EXPECT_EQ(read("f.svg"), svg_plot(records));

  options.plot_path = path("f.png");
  EXPECT_EQ(run(options, out, err), kReportCleanStatus) << err;
  // A PNG begins with a byte that is not text, followed by the letters PNG.
  EXPECT_EQ(read("f.png").substr(1, 3), "PNG");

  // A damaged file beside it: its problem on stderr, status 1, the good file still reported.
  write("BAD.VSM", "\"AMO\",\"X\",1,\"01/01/2000\"\r\n\"HIS\",1,2\r\n");
  // The damaged line has 3 items where 4 are expected. The good file stays first in the list, and
  // both the message and its table must appear in the same run.
  options.files.push_back(path("BAD.VSM"));
  EXPECT_EQ(run(options, out, err), kReportInputStatus);
  EXPECT_NE(err.find(path("BAD.VSM") + ":2: \"HIS\" line: expected 4 items"), std::string::npos)
      << err;
  EXPECT_NE(out.find("AMOSTRA 1"), std::string::npos);

  // An output that cannot be written: status 3.
  options.files.pop_back();
  // The damaged file has been taken off the list first, as otherwise its own problem would be
  // mixed into the status tested here. The missing directories are not created.
  options.csv_path = path("no/such/dir/p.csv");
  EXPECT_EQ(run(options, out, err), kReportOutputStatus);
  EXPECT_NE(err.find("no/such/dir/p.csv: No such file or directory"), std::string::npos) << err;

  // A settings file that cannot be read: status 2, nothing reported.
  options.ini_path = path("NONE.INI");
  // The CSV path still cannot be written, yet the status is that of the settings: they are read
  // before any output is attempted.
  EXPECT_EQ(run(options, out, err), kReportUsageStatus);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("NONE.INI: File not found"), std::string::npos) << err;

  // A settings file with a mistake: refused in the program's words, status 2.
  write("BAD.INI", "SEQ.ETAPAS,0,200,500\r\nMASS.CALIBRADOR,0,1\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n");
  options.ini_path = path("BAD.INI");
  EXPECT_EQ(run(options, out, err), kReportUsageStatus);
  EXPECT_EQ(out, "");
  // A comma separates items, so 0,1 is read as 0 with ",1" left over. The whole of standard error
  // is compared, so no second message may follow.
  EXPECT_EQ(err, "vsm-report: " + path("BAD.INI") +
                     ": Linha 2: MASS.CALIBRADOR com \",1\" a mais: corrigir VSM.INI\n");
}
TEST_F(ReportRun, StandardOutputAFullDiskAndTheVersion) {
  write("W.VSM", kWorkedExample);
  ReportOptions options;
  options.files = {path("W.VSM")};
  options.steps = 3;
  options.summary_csv_path = kStandardOutput;
  std::string out, err;
  EXPECT_EQ(run(options, out, err), kReportCleanStatus) << err;
  // The CSV alone on standard output: no table mixed in.
  const auto rows = rows_of(out);
  ASSERT_EQ(rows.size(), 2u);
  // rows_of took the line end off, so it is put back to compare the row with the header as
  // written.
  EXPECT_EQ(rows[0] + "\r\n", summary_csv_header({}));
  EXPECT_EQ(out.find("Segments:"), std::string::npos);

  // A write that fails ends with the system's message and status 3.
  options.summary_csv_path.clear();
  options.csv_path = "/dev/full";
  // The device opens normally and refuses the data. A short CSV can wait in the stream's buffer,
  // so the failure may appear no sooner than when the stream is flushed or closed.
  EXPECT_EQ(run(options, out, err), kReportOutputStatus);
  EXPECT_NE(err.find("/dev/full: No space left on device"), std::string::npos) << err;

  // More records than a PNG holds: nothing drawn, and the status says so.
  std::string many;
  // Counting up to and including the capacity of 16 gives 17 records, one too many.
  for (std::size_t i = 0; i <= png_panel_capacity(); ++i) many += kWorkedExample;
  write("MANY.VSM", many);
  ReportOptions plot;
  plot.files = {path("MANY.VSM")};
  plot.steps = 3;
  plot.plot_path = path("many.png");
  EXPECT_EQ(run(plot, out, err), kReportOutputStatus);
  EXPECT_NE(err.find("17 records to plot, and a PNG holds at most 16: nothing drawn"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(plot.plot_path));
  // Dropping the length of one example leaves exactly 16 records, the most that still fit, so both
  // sides of the limit are tested.
  write("MANY.VSM", many.substr(0, many.size() - kWorkedExample.size()));
  EXPECT_EQ(run(plot, out, err), kReportCleanStatus) << err;
  EXPECT_EQ(read("many.png").substr(1, 3), "PNG");

  ReportOptions version;
  version.version = true;
  // No input file is given: the version is answered before any is needed.
  EXPECT_EQ(run(version, out, err), kReportCleanStatus);
  EXPECT_TRUE(out.starts_with("vsm-report ")) << out;
}
}  // namespace

namespace {
TEST(ReportUnits, TheFactorsOfBothSystems) {
  const ReportUnits si{UnitSystem::si}, cgs{UnitSystem::cgs};
  // 1 uAm2 = 1e-6 Am2 = 1e-3 emu; 1 mT = 10 Oe; 1 uAm2/g = 1e-3 Am2/kg = 1e-3 emu/g.
  EXPECT_DOUBLE_EQ(si.moment().factor, 1);
  EXPECT_DOUBLE_EQ(cgs.moment().factor, 1e-3);
  EXPECT_DOUBLE_EQ(cgs.field().factor, 10);
  // The two factors agree because Am2/kg and emu/g are the same size; the systems differ here in
  // the unit's name alone.
  EXPECT_DOUBLE_EQ(si.moment_per_mass().factor, 1e-3);
  EXPECT_DOUBLE_EQ(cgs.moment_per_mass().factor, 1e-3);
  // The moment's factor over the field's: 1e-3 / 10 = 1e-4.
  EXPECT_DOUBLE_EQ(cgs.susceptibility().factor, 1e-4);
  // A salt of 4e-7 m3/kg: 0.2 g at 1000 mT carry 4e-7 x 0.2 x 1000 / mu0 uAm2, so
  // 0.3183 uAm2/(mT g); in CGS the same salt is 4e-7 / (4 pi 1e-3) emu/(g Oe).
  const double per_gram = 4e-7 * 0.2 * 1000 / 1.25663707612e-06 / 1000 / 0.2;
  EXPECT_NEAR(per_gram * si.susceptibility_per_mass().factor, 4e-7, 1e-15);
  // The tolerance leaves room for mu0: per_gram uses its measured value and the expected number
  // uses 4 pi x 1e-7. They differ by about 1.2e-8 of the value, or 4e-13 here.
  EXPECT_NEAR(per_gram * cgs.susceptibility_per_mass().factor, 4e-7 / (4 * M_PI * 1e-3), 1e-12);
  EXPECT_EQ(si.susceptibility_per_mass().name, "m3/kg");
  EXPECT_EQ(cgs.susceptibility_per_mass().column, "emu_per_g_Oe");
}
}  // namespace
