#pragma once
// The command line of every program of the project, read with the C library's getopt_long:
// "--name VALUE" or "--name=VALUE" (a long name may be shortened to any unique prefix),
// single-letter forms such as -h and -V, "--" ends the options. Every program words its
// errors the same way: "PROGRAM: MESSAGE (see PROGRAM --help)".
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionEntry {
  const char* name;  // the long name, without "--"
  char letter = 0;   // the single-letter form; 0: none
  bool takes_value = false;
};

struct GivenOption {
  std::string_view name;             // the option's long name, without "--"
  std::optional<std::string> value;  // set exactly when the option takes a value
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // the arguments that are no option, in order
};

// How the arguments that are no option are taken.
enum class Operands {
  anywhere,         // between and after the options (files to read)
  end_the_options,  // the first one ends the options: it and the rest are a command to run
};

// A command line that does not fit the table. The message names the option as written
// ("unknown option '--colour'", "--keys needs a value", "--help takes no value").
struct CommandLineError {
  std::string message;
};

// args without the program's name. Throws CommandLineError.
CommandLine read_command_line(std::span<const OptionEntry> entries,
                              const std::vector<std::string>& args, Operands operands);

// The one line a command-line error prints, without its line end.
std::string command_line_error_text(std::string_view program, std::string_view message);

// --help and --version: the text on standard output, flushed. False with the system's
// reason when it could not be written (a full disk, a closed pipe).
bool write_standard_output(const std::string& text, std::string& reason);
