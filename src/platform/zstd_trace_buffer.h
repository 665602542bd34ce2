#pragma once
// A stream buffer that compresses the trace with zstd into a file, one frame at a time. The
// frame is built in memory; each sync (the trace's flush after every converter sequence)
// compresses what came since the last one, at level 1, and hands the frame to the file in
// one write, so a killed program leaves whole frames only, and zstd reads every one of
// them, and anything appended after them as frames of their own.
#include <memory>
#include <streambuf>

#include "platform/trace_file.h"

// Takes fd (open for writing) and closes it when the buffer is closed or destroyed. Null
// when zstd cannot be set up; fd is closed then too. The bytes of whole frames written are
// published in whole_bytes after each write, when given.
std::unique_ptr<std::streambuf> make_zstd_trace_buffer(int fd, TraceWholeBytes* whole_bytes);
// Writes the last frame and closes the file; false when any write failed. The buffer must
// come from make_zstd_trace_buffer.
bool close_zstd_trace_buffer(std::streambuf& buffer);
