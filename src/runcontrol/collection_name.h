#pragma once
// The Collection file name made from the operator's answer: upper case; a name without a
// point is cut to its first 8 characters and given the extension ".VSM".
#include <string>
#include <string_view>

std::string collection_file_name_from(std::string_view answer);
