#pragma once
// A session's Collection files read back with vsm-report's reader, and the checks of their
// layout that every session test makes.
#include <filesystem>
#include <functional>
#include <vector>

#include "vsm-report/sample_report.h"

// The records of the file split for a StepSequence of steps values; every issue the reader
// finds is a test failure.
std::vector<SampleReport> read_records(const std::filesystem::path& path, int steps);

// The file's bytes: lines ended by CR LF, none empty, each starting with a quoted tag.
void expect_collection_lines(const std::filesystem::path& path);

// A complete record of kind "A" started at zero and turned at the field extremes:
// 1 + (2N - 1) + 3(N - 1) lines, REM Segments of N - 1, 1 and N - 1 points, HIS Segments
// of N - 1 points each.
void expect_complete_record(const SampleReport& record, int steps);

// The points of a curve's Segments 2 and 3 in file order: the descending branch from +Hmax.
std::vector<CurvePoint> descending_branch(const Curve& curve);

struct SampleParameters;

// The record's M(Hmax) and Ms within ms_tolerance, Mr and Hc within loop_tolerance
// (fractions) of the bench sample's true major loop up to the record's +Hmax and of its
// hysterons' saturation moment.
void expect_true_loop_figures(const SampleReport& record, const SampleParameters& sample,
                              double ms_tolerance, double loop_tolerance);

// Every point at or beyond min_field_mt (in magnitude) within tolerance x |true| + floor_uam2
// of its true moment; returns the median of measured / true over those points (NAN for
// none).
double expect_true_moments(const std::vector<CurvePoint>& points,
                           const std::function<double(double field_mt)>& true_moment,
                           double min_field_mt, double tolerance, double floor_uam2 = 0);

// The record's descending branch (Segments 2 and 3 of its hysteresis curve) at or beyond
// min_field_mt, at least five points, within 2 % of the bench sample's true moments; returns
// the median of measured / true.
double expect_true_branch(const SampleReport& record, const SampleParameters& sample,
                          double min_field_mt);
