#pragma once
// One line of the measurement journal read against its documented form (docs/journal.md):
// what it is, and for a stored Sample the AMO line of its record and, when asked for, the
// record itself. A line is checked against the documented form, its numbers against their
// ranges before they are converted. Lines are independent: each thread reads its own with
// a JournalLineReader of its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vsm-report/journal_reader.h"

struct JournalLine {
  enum class Kind {
    not_json,
    left_out,  // not of the documented form: problem says why
    other,     // a line of another kind, or a Sample not stored in a Collection file
    stored_sample,
  };
  Kind kind = Kind::other;
  std::string first_line;  // stored_sample: its record's AMO line
  // stored_sample: the record was asked for; it is there, or problem says what is wrong.
  bool converted = false;
  std::optional<JournalRecord> record;
  std::string problem;
};

// "not a journal line of the documented form: ..." for a line's problem.
std::string journal_form_issue(const std::string& problem);

class JournalLineReader {
 public:
  JournalLineReader();
  JournalLineReader(JournalLineReader&&) noexcept;
  JournalLineReader& operator=(JournalLineReader&&) noexcept;
  ~JournalLineReader();

  // Reads a line that is not empty. A stored Sample's record is converted with every, or
  // when its AMO line is *wanted: of the other lines only what they are is built.
  JournalLine read(std::string_view text, bool every, const std::string* wanted = nullptr);

 private:
  class Handler;
  std::unique_ptr<Handler> handler_;  // keeps its buffers from one line to the next
};
