#pragma once
// The guardian's own port accesses, appended to the trace file after the controller's: the
// trace's line format, written with O_APPEND; for a name ending in ".gz", as one complete
// gzip member of its own (a gzip file may be a series of members), for ".zst" as zstd frames
// of their own. The buffers, the zlib stream and the zstd context's memory are made at
// construction, so tracing and finish() allocate nothing; writes never wait (what a full
// pipe does not take is lost, and finish() says so).
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instrument/port_io.h"
#include "platform/trace_file.h"

class GuardianTrace : public PortIo {
 public:
  // The file is opened when the first lines are written out. Throws std::system_error when
  // zlib or zstd cannot be set up.
  GuardianTrace(PortIo& inner, const std::string& path, std::function<double()> now_s);
  ~GuardianTrace() override;
  GuardianTrace(const GuardianTrace&) = delete;
  GuardianTrace& operator=(const GuardianTrace&) = delete;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override;
  void unmask_interrupts() override;

  // Writes out what was traced (ending the gzip member); false when a write failed.
  bool finish();

  // Where the controller's compressed trace publishes its whole bytes: memory shared with
  // the processes forked after construction. Before it appends, the guardian cuts the file
  // back to them (a member or frame the controller was killed in the middle of writing).
  TraceWholeBytes* controller_whole_bytes() const { return controller_whole_bytes_; }

 private:
  void end_read_run();
  void add_line(double seconds, const char* kind, std::uint16_t port, std::uint8_t value,
                std::uint64_t count);
  // Lines buffered so far to the file, through zlib for a gzip member, or as a zstd frame.
  void drain(bool end_member);
  void drain_zstd_frame();
  void write_all(const void* data, std::size_t bytes);
  void end_cut_line();
  void open_file();

  PortIo& inner_;
  TraceWholeBytes* controller_whole_bytes_ = nullptr;
  std::function<double()> now_s_;
  std::string path_;
  int fd_ = -1;
  bool gzip_ = false;
  z_stream zlib_{};
  std::vector<char> zstd_memory_;  // empty unless the trace is zstd
  ZSTD_CCtx* zstd_ = nullptr;      // in zstd_memory_
  std::vector<char> lines_;
  std::size_t used_ = 0;
  std::vector<unsigned char> compressed_;
  bool started_ = false;
  bool member_ended_ = false;
  bool failed_ = false;
  // A run of identical reads of 0x61 is one line, as in the controller's trace.
  std::uint64_t run_count_ = 0;
  double run_start_s_ = 0;
  std::uint8_t run_value_ = 0;
};
