#pragma once
// The platform's file error messages, from the errno of a failed file operation.
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/program_exit.h"

// The directory part of a path ("" for a bare name).
inline std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The platform's message alone, as the screen shows it.
inline std::string file_error_message(int error_number, const std::string& path) {
  switch (error_number) {
    case ENOENT: {
      // A missing file in an existing directory, or a directory that is not there.
      const std::string directory = directory_of(path);
      struct stat info {};
      if (!directory.empty() && (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return "Path not found";
      return "File not found";
    }
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EINVAL:
    case ENAMETOOLONG:
      return "Bad file name";
    default:
      return std::strerror(error_number);
  }
}

// The error of a failed operation on path, naming the file for the host's messages.
inline FileError file_error(int error_number, const std::string& path) {
  return {file_error_message(error_number, path), path};
}
