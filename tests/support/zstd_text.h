#pragma once
// A zstd file's text, frame after frame, as zstdcat reads it.
#include <string>

// "<cannot open>" or "<corrupt>" (a damaged frame, or the last one cut short) instead.
std::string zstd_text(const std::string& path);
