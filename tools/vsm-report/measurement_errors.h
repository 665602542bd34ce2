#pragma once
// The standard errors of a record's points and of its scale, as the figures use them.
//
// From the Collection file alone every value is rounded to 2 decimals (and to 7
// significant digits): it carries at least the rounding's own error, 0.01 / sqrt(12) (0.1 /
// sqrt(12) from 100000 on), and a dM or dH written 0 says only that it was below 0.005 (taken as
// 0.005 / sqrt(3), the root mean square of an error anywhere below it). From the journal the values
// are unrounded.
//
// A point of Segments 2 and 3 is stored combined with its partner of Segment 4 or 5, its
// value the mean of the two and its error the mean of their errors; the mean's own error
// is sqrt(e1^2 + e2^2) / 2. The journal's measured points give both e1 and e2; the file
// alone gives their mean, and the two errors of a pair, measured alike at opposite fields,
// are taken as equal: the mean's error is then dM / sqrt(2).
//
// A point's dH is half the difference of its two field readings, which often agree by
// chance: no point's dH is taken below the readings' scatter that the record's points show
// together.
#include <string>

#include "vsm-report/journal_reader.h"
#include "vsm-report/sample_report.h"

// Takes the journal's values for a record read from the file (before it is split). False,
// with the reason in sample.journal_note, when the journal's points are not the record's
// (written as the file writes them they must be the record's values, line for line).
bool take_journal_values(SampleReport& sample, const JournalRecord& journal);

// An unrounded value as the Collection file holds it: rounded to 2 decimals, written in the
// number form of at most 7 significant digits and read back.
float as_written(float unrounded);

// The points' standard errors of a split record that has no journal.
void take_collection_errors(SampleReport& sample);
