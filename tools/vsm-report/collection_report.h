#pragma once
// Reading Collection files for vsm-report: every SampleRecord, checked line by line and
// split into its curves' Segments.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

// Each record of a Collection file in turn, oldest first, to `take`: checked, its values
// taken from the journal beside the file when that holds it, split into Segments, its
// points' errors set (measurement_errors.h). Problems are appended to issues (a file that
// cannot be opened gives no records and one issue). Only one record is held at a time.
// JournalUse::ignore reads the file alone.
enum class JournalUse { read, ignore };
void for_each_record(const std::string& path, std::optional<int> steps,
                     std::vector<ReportIssue>& issues,
                     const std::function<void(SampleReport&&)>& take,
                     JournalUse journal_use = JournalUse::read);

// The records of a Collection file, oldest first. steps is the StepSequence length N when
// known (the records are then split from their point counts), none to split them from their
// fields. Whatever the file holds, problems are appended to issues (a file that cannot be
// opened gives no records and one issue) and the records that can be read are returned.
std::vector<SampleReport> read_collection(const std::string& path, std::optional<int> steps,
                                          std::vector<ReportIssue>& issues);

// The same for the bytes of a file; file_label names it in the reports and issues. With
// journal_text, that is the file's journal.
std::vector<SampleReport> read_collection_text(
    std::string contents, const std::string& file_label, std::optional<int> steps,
    std::vector<ReportIssue>& issues, std::optional<std::string> journal_text = std::nullopt);
