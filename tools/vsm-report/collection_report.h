#pragma once
// Reading Collection files for vsm-report: every SampleRecord, checked line by line and
// split into its curves' Segments.
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

// The records of a Collection file, oldest first. steps is the StepSequence length N when
// known (the records are then split from their point counts), none to split them from their
// fields. Whatever the file holds, problems are appended to issues (a file that cannot be
// opened gives no records and one issue) and the records that can be read are returned.
std::vector<SampleReport> read_collection(const std::string& path, std::optional<int> steps,
                                          std::vector<ReportIssue>& issues);

// The same for the bytes of a file; file_label names it in the reports and issues.
std::vector<SampleReport> read_collection_text(std::string contents, const std::string& file_label,
                                               std::optional<int> steps,
                                               std::vector<ReportIssue>& issues);
