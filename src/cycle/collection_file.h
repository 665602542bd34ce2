#pragma once
// The Collection file: one SampleRecord appended per stored Sample, lines tagged "AMO",
// "REM" and "HIS", CR LF line ends, code page 437.
#include <string>

struct PointTable;
struct RunState;

// The points of a Segment that a record holds: the table's count, within the table.
int stored_count(const PointTable& table, int segment);

// The whole record of the current Sample as the bytes to append; record_date is
// "dd/mm/yyyy".
std::string sample_record(const RunState& state, const std::string& record_date);
// Appends the record to the file with one write and flushes it to the disk; where an
// end-of-file mark (0x1A) lies in the last 128 bytes, writing starts at the first such byte.
// The whole append holds the file's exclusive flock and finds the end under it, so
// programs appending to one file at once take turns and lose nothing; a program running as
// root opens no symbolic link. On any failure the file is cut back to its former contents
// and FileError is thrown with the platform's message. With AppendStart::fresh_line a file
// whose last byte is not a line end (a line cut short) gets one first, so the record's first
// line stands whole.
enum class AppendStart { as_is, fresh_line };
void append_record(const std::string& file_name, const std::string& record,
                   AppendStart append_start = AppendStart::as_is);
