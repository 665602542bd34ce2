/*
 * Upper-cases the answer and completes it only when it has no point: "amostra-12" gives
 * "AMOSTRA-.VSM", "a.b" gives "A.B".
 */
#include "runcontrol/collection_name.h"

#include "runcontrol/upper_case.h"

namespace {
constexpr std::size_t kBaseNameChars = 8;
constexpr const char* kDefaultExtension = ".VSM";
}  // namespace

std::string collection_file_name_from(std::string_view answer) {
  std::string name = upper_case(std::string(answer));
  if (name.find('.') == std::string::npos)
    name = name.substr(0, kBaseNameChars) + kDefaultExtension;
  return name;
}
