#include "vsm-report/journal_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <future>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/file_errors.h"
#include "instrument/realtime_scheduling.h"
#include "vsm-report/bounded_lines.h"
#include "vsm-report/journal_line.h"
#include "vsm-report/regular_file.h"
#include "vsm-report/worker_pool.h"

namespace {
// The read-ahead's bounds (see the header).
constexpr std::size_t kBatchLines = 64;
constexpr std::size_t kBatchBytes = 256u << 10;
constexpr std::size_t kBytesInFlight = 32u << 20;
constexpr std::size_t kBatchesPerWorker = 4;
constexpr std::size_t kAheadPerWorker = 4;

// The journal's bytes, read again at a stored Sample's line: the file, or the text held in
// memory. Shared with the workers that read lines ahead, so it lasts as long as they do.
class JournalBytes {
 public:
  JournalBytes(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  explicit JournalBytes(std::string text) : text_(std::move(text)) {}
  ~JournalBytes() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalBytes(const JournalBytes&) = delete;
  JournalBytes& operator=(const JournalBytes&) = delete;

  // The bytes as they are now: fewer when the file has been cut short since.
  std::string read(std::uint64_t offset, std::size_t length) const {
    if (fd_ < 0) return offset < text_.size() ? text_.substr(offset, length) : std::string{};
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got =
          ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw file_error(errno, path_);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  int fd_ = -1;
  std::string path_;
  std::string text_;
};

// A line read on, and what it is.
struct ReadLine {
  int number = 0;
  std::uint64_t offset = 0;
  std::size_t length = 0;
  bool too_long = false, ended = false, empty = false;
  // With workers, the line's text, kept after it is parsed only while it may be needed
  // again: a stored Sample whose record was not converted.
  std::string text;
  JournalLine line;
};

ReadLine read_line_of(const BoundedLines::Line& line) {
  ReadLine read;
  read.number = line.number;
  read.offset = line.offset;
  read.length = line.length;
  read.too_long = line.too_long;
  read.ended = line.ended;
  read.empty = !line.too_long && line.text.empty();
  return read;
}

// Lines read on, handed to a worker.
struct LineBatch {
  std::vector<ReadLine> lines;
  std::size_t bytes = 0;  // of their texts
  // Every stored Sample's record converted, or only that of the AMO line wanted.
  bool every = false;
  std::optional<std::string> wanted;
};

LineBatch parse_batch(LineBatch batch) {
  JournalLineReader reader;
  const std::string* wanted = batch.wanted ? &*batch.wanted : nullptr;
  for (ReadLine& line : batch.lines) {
    if (line.too_long || line.empty) continue;
    line.line = reader.read(line.text, batch.every, wanted);
    if (line.line.kind != JournalLine::Kind::stored_sample || line.line.converted)
      std::string().swap(line.text);
  }
  return batch;
}
}  // namespace

struct JournalReader::State {
  struct Entry {
    int line = 0;
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool damaged = false;  // found not to be of the documented form
  };
  struct InFlight {
    std::future<LineBatch> lines;
    std::size_t bytes = 0;
  };
  struct Ahead {
    std::size_t entry = 0;
    std::future<JournalLine> line;
  };

  State(std::string label, std::shared_ptr<const JournalBytes> source,
        std::unique_ptr<BoundedLines> input, int worker_count)
      : path(std::move(label)),
        bytes(std::move(source)),
        lines(std::move(input)),
        workers(static_cast<std::size_t>(std::max(1, worker_count))) {
    if (workers > 1) pool = std::make_unique<WorkerPool>(static_cast<int>(workers));
  }

  std::optional<JournalRecord> read_on(const std::string* amo_line);
  std::optional<JournalRecord> take(ReadLine& read, std::string_view text,
                                    const std::string* amo_line);
  bool next_batch(const std::string* amo_line);
  void send_batches(const std::string* amo_line);
  void send(LineBatch batched);
  JournalLine indexed(std::size_t entry);
  void read_ahead_after(std::size_t entry);

  std::string path;
  std::shared_ptr<const JournalBytes> bytes;
  std::unique_ptr<BoundedLines> lines;  // read as far as the records looked for
  const std::size_t workers;
  JournalLineReader reader;    // the caller's thread's
  std::vector<Entry> entries;  // every stored Sample passed over, in line order
  std::unordered_map<std::string, std::vector<std::size_t>> stored;  // entries by AMO line
  std::vector<JournalIssue> issues;
  int last_found_line = 0;

  // With workers: the lines read on and sent, in line order; the batch being handled.
  std::deque<InFlight> in_flight;
  std::size_t bytes_in_flight = 0;
  bool all_sent = false;
  LineBatch batch;
  std::size_t batch_next = 0;
  // The last stored Sample read on was not the record looked for: the records are being
  // looked for further on, and the lines read on are indexed, not converted.
  bool passing_over = false;
  // Entries parsed ahead, in line order.
  std::deque<Ahead> ahead;
  // Last: the workers are stopped and joined before anything they may use goes.
  std::unique_ptr<WorkerPool> pool;
};

std::string journal_path(const std::string& collection_path) {
  return collection_path + ".jsonl";
}

int JournalReader::processor_workers() {
  auto processors = static_cast<int>(realtime::allowed_processors().size());
  if (processors == 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostWorkers);
}

JournalReader::JournalReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
JournalReader::JournalReader(JournalReader&&) noexcept = default;
JournalReader& JournalReader::operator=(JournalReader&&) noexcept = default;
JournalReader::~JournalReader() = default;

std::optional<JournalReader> JournalReader::open(const std::string& collection_path, int workers) {
  std::string path = journal_path(collection_path);
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
  const int fd = open_regular_file(path);
  auto bytes = std::make_shared<const JournalBytes>(fd, path);
  auto lines = std::make_unique<BoundedLines>(fd, path, kLineLimit);
  return JournalReader(
      std::make_unique<State>(std::move(path), std::move(bytes), std::move(lines), workers));
}

JournalReader JournalReader::from_text(std::string text, std::string label, int workers) {
  auto lines = std::make_unique<BoundedLines>(text, kLineLimit);
  auto bytes = std::make_shared<const JournalBytes>(std::move(text));
  return JournalReader(
      std::make_unique<State>(std::move(label), std::move(bytes), std::move(lines), workers));
}

const std::string& JournalReader::path() const {
  return state_->path;
}

const std::vector<JournalIssue>& JournalReader::issues() const {
  return state_->issues;
}

// A line of the record looked for (none: to the end) is the record found; every other
// stored Sample's line is indexed by its AMO line, so that it is read again only when its
// record comes later.
std::optional<JournalRecord> JournalReader::State::take(ReadLine& read, std::string_view text,
                                                        const std::string* amo_line) {
  if (read.too_long) {
    issues.push_back(
        {read.number, "a line of more than " + std::to_string(kLineLimit) + " bytes (not read)"});
    return std::nullopt;
  }
  if (read.empty) return std::nullopt;
  JournalLine& line = read.line;
  switch (line.kind) {
    case JournalLine::Kind::not_json:
      issues.push_back({read.number, read.ended ? "not JSON (ignored)"
                                                : "the journal ends in the middle of a line "
                                                  "that is not whole JSON (ignored)"});
      return std::nullopt;
    case JournalLine::Kind::left_out:
      issues.push_back({read.number, journal_form_issue(line.problem)});
      return std::nullopt;
    case JournalLine::Kind::other:
      return std::nullopt;
    case JournalLine::Kind::stored_sample:
      break;
  }
  passing_over = amo_line == nullptr || line.first_line != *amo_line;
  if (passing_over) {
    stored[line.first_line].push_back(entries.size());
    entries.push_back({read.number, read.offset, read.length});
    return std::nullopt;
  }
  // Parsed ahead while the reader was passing over, before this record was looked for.
  if (!line.converted) line = reader.read(text, false, amo_line);
  if (line.record) {
    last_found_line = line.record->line = read.number;
    return std::move(line.record);
  }
  issues.push_back({read.number, journal_form_issue(line.problem)});
  return std::nullopt;
}

std::optional<JournalRecord> JournalReader::State::read_on(const std::string* amo_line) {
  if (!pool) {
    for (BoundedLines::Line line; lines->next(line);) {
      ReadLine read = read_line_of(line);
      if (!read.too_long && !read.empty) read.line = reader.read(line.text, false, amo_line);
      if (auto record = take(read, line.text, amo_line)) return record;
    }
    return std::nullopt;
  }
  for (;;) {
    if (batch_next == batch.lines.size() && !next_batch(amo_line)) return std::nullopt;
    const std::size_t line = batch_next++;
    ReadLine& read = batch.lines[line];
    if (auto record = take(read, read.text, amo_line)) return record;
  }
}

// The next batch of lines read on, from the workers; false at the end of the journal.
bool JournalReader::State::next_batch(const std::string* amo_line) {
  send_batches(amo_line);
  if (in_flight.empty()) return false;
  InFlight next = std::move(in_flight.front());
  in_flight.pop_front();
  bytes_in_flight -= next.bytes;
  batch_next = 0;
  batch = next.lines.get();
  send_batches(amo_line);
  return true;
}

// Reads on and sends batches of lines until the bounds are reached. While records are found
// one after the other every record is converted as it is parsed; while the reader passes
// over stored Samples to look for one further on, only the record looked for is (a line
// found to be a later record's is parsed again then). A read error is handed on in line
// order, as the batch that would have come next.
void JournalReader::State::send_batches(const std::string* amo_line) {
  while (!all_sent && in_flight.size() < kBatchesPerWorker * workers &&
         bytes_in_flight < kBytesInFlight) {
    LineBatch next;
    next.every = !passing_over;
    if (passing_over && amo_line != nullptr) next.wanted = *amo_line;
    try {
      BoundedLines::Line line;
      while (next.lines.size() < kBatchLines && next.bytes < kBatchBytes) {
        if (!lines->next(line)) {
          all_sent = true;
          break;
        }
        next.lines.push_back(read_line_of(line));
        next.lines.back().text = line.text;
        next.bytes += line.text.size();
      }
    } catch (...) {
      all_sent = true;
      std::promise<LineBatch> failed;
      failed.set_exception(std::current_exception());
      if (!next.lines.empty()) send(std::move(next));
      in_flight.push_back({failed.get_future(), 0});
      return;
    }
    if (next.lines.empty()) return;
    send(std::move(next));
  }
}

void JournalReader::State::send(LineBatch batched) {
  const std::size_t size = batched.bytes;
  in_flight.push_back(
      {pool->run([taken = std::move(batched)]() mutable { return parse_batch(std::move(taken)); }),
       size});
  bytes_in_flight += size;
}

// A stored Sample's line read again, whole: parsed ahead, or now.
JournalLine JournalReader::State::indexed(std::size_t entry) {
  if (!pool) return reader.read(bytes->read(entries[entry].offset, entries[entry].length), true);
  // Records come after the last one found: what lies before this one is not looked for.
  while (!ahead.empty() && ahead.front().entry < entry) ahead.pop_front();
  std::optional<JournalLine> line;
  if (!ahead.empty() && ahead.front().entry == entry) {
    std::future<JournalLine> parsed = std::move(ahead.front().line);
    ahead.pop_front();
    read_ahead_after(entry);
    line = parsed.get();
  } else {
    read_ahead_after(entry);
    line = reader.read(bytes->read(entries[entry].offset, entries[entry].length), true);
  }
  return std::move(*line);
}

void JournalReader::State::read_ahead_after(std::size_t entry) {
  std::size_t next = ahead.empty() ? entry + 1 : std::max(entry, ahead.back().entry) + 1;
  for (; next < entries.size() && ahead.size() < kAheadPerWorker * workers; ++next) {
    if (entries[next].damaged) continue;
    ahead.push_back({next, pool->run([bytes = bytes, offset = entries[next].offset,
                                      length = entries[next].length] {
                       return JournalLineReader().read(bytes->read(offset, length), true);
                     })});
  }
}

void JournalReader::read_to_end() {
  state_->read_on(nullptr);
}

std::optional<JournalRecord> JournalReader::find(const std::string& amo_line) {
  State& s = *state_;
  const auto found = s.stored.find(amo_line);
  if (found == s.stored.end()) return s.read_on(&amo_line);
  const std::vector<std::size_t>& entries = found->second;
  auto entry = std::upper_bound(entries.begin(), entries.end(), s.last_found_line,
                                [&](int line, std::size_t e) { return line < s.entries[e].line; });
  for (; entry != entries.end(); ++entry) {
    State::Entry& e = s.entries[*entry];
    if (e.damaged) continue;
    JournalLine line = s.indexed(*entry);
    if (line.record && line.first_line == amo_line) {
      s.last_found_line = line.record->line = e.line;
      return std::move(line.record);
    }
    e.damaged = true;
    const bool form_problem = line.kind == JournalLine::Kind::left_out ||
                              (line.kind == JournalLine::Kind::stored_sample && !line.record);
    s.issues.push_back({e.line, form_problem ? journal_form_issue(line.problem)
                                             : "changed while the journal was read (ignored)"});
  }
  return s.read_on(&amo_line);
}
