/*
 * Reads the whole compressed file into memory, then streams it through one decompression context
 * chunk by chunk into a string, handing failures back as marker text instead of throwing.
 */
#include "support/zstd_text.h"

#include <zstd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

std::string zstd_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<cannot open>";
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(),
                                                                          ZSTD_freeDStream);
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  std::vector<char> chunk(ZSTD_DStreamOutSize());
  std::string text;
  std::size_t left = 0;  // 0 at the end of a frame
  while (input.pos < input.size) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    left = ZSTD_decompressStream(stream.get(), &output, &input);
    if (ZSTD_isError(left)) return "<corrupt>";
    text.append(chunk.data(), output.pos);
  }
  // An empty file skips the loop, so left is still 0 and the result is an empty text.
  return left == 0 ? text : "<corrupt>";
}
