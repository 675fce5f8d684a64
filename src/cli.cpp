#include "cli.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "parser.h"

#ifndef ROUTER_VERSION_STRING
#define ROUTER_VERSION_STRING "unknown"
#endif

const char* const ROUTER_VERSION = ROUTER_VERSION_STRING;
const char* const ROUTER_LICENSE = "MIT License, Copyright (c) 2026 the router authors";

namespace {

// A standard descriptor that the caller left closed would be handed to the next file the tool
// opens, and a report meant for standard output would land in that file. It is filled with
// /dev/null opened the wrong way round, so that every use of it fails as the closed one did.
void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool looks_like_option(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  return !(arg[1] >= '0' && arg[1] <= '9');
}

// The words of text, a group in brackets ("[--seed S]") taken as one where it fits in room.
std::vector<std::string> wrap_units(const std::string& text, size_t room) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<std::string> units;
  for (size_t i = 0; i < words.size(); ++i) {
    int depth = 0;
    size_t end = i;
    for (size_t j = i; j < words.size(); ++j) {
      for (char c : words[j]) depth += c == '[' ? 1 : c == ']' ? -1 : 0;
      end = j;
      if (depth <= 0) break;
    }
    std::string unit = words[i];
    for (size_t j = i + 1; j <= end; ++j) unit += " " + words[j];
    if (end > i && unit.size() > room) {
      units.push_back(words[i]);
      continue;
    }
    units.push_back(unit);
    i = end;
  }
  return units;
}

// One logical line: head (kept as it is) followed by the words of rest, wrapped at width, the
// continuations indented by hang.
std::string wrap_line(const std::string& head, const std::string& rest, size_t hang, size_t width) {
  if (hang + 20 > width) hang = std::min<size_t>(head.find_first_not_of(' '), 8) + 4;
  std::string out;
  std::string line = head;
  bool line_has_word = false;
  for (const std::string& unit : wrap_units(rest, width > hang ? width - hang : 1)) {
    const size_t needed = line.size() + (line_has_word ? 1 : 0) + unit.size();
    if (line_has_word && needed > width) {
      out += line + "\n";
      line.assign(hang, ' ');
      line_has_word = false;
    }
    if (line_has_word) line += ' ';
    line += unit;
    line_has_word = true;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return out + line + "\n";
}

// CLI11 messages are one line already; this keeps them so whatever they hold.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Whether an option that takes a value is given as "--opt=" with nothing after the '=': CLI11
// would take the next argument for its value.
bool empty_value_given(CLI::App* app, int argc, char** argv, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return false;
    if (arg.size() < 4 || arg.compare(0, 2, "--") != 0 || arg.find('=') != arg.size() - 1) {
      continue;
    }
    const std::string name = arg.substr(0, arg.size() - 1);
    const CLI::Option* option = app->get_option_no_throw(name);
    if (option != nullptr && option->get_type_size() > 0) {
      *error = name + " expects a value";
      return true;
    }
  }
  return false;
}

}  // namespace

bool cli_plain_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int cli_help_width() {
  struct winsize size;
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return std::max(39, std::min(119, static_cast<int>(size.ws_col) - 1));
  }
  return 79;
}

std::string cli_wrap(const std::string& text, int width) {
  std::string out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(at, eol - at);
    const size_t lead = std::min(line.find_first_not_of(' '), line.size());
    // A label and two or more blanks before the text: the continuations line up with the text.
    size_t hang = lead;
    const size_t gap = line.find("  ", lead);
    if (gap != std::string::npos && gap < 40) {
      const size_t text_start = line.find_first_not_of(' ', gap);
      if (text_start != std::string::npos) hang = text_start;
    }
    if (line.size() <= static_cast<size_t>(width) || lead == line.size()) {
      out += line;
    } else {
      out += wrap_line(line.substr(0, hang), line.substr(hang), hang, width);
      out.pop_back();
    }
    if (eol == text.size()) break;
    out += '\n';
    at = eol + 1;
  }
  return out;
}

void cli_init(CLI::App* app, const std::string& usage, const std::string& footer) {
  app->allow_extras();
  app->set_version_flag("--version",
                        app->get_name() + " " + ROUTER_VERSION + "\n" + ROUTER_LICENSE);
  app->footer(footer);
  app->formatter_fn([usage](const CLI::App* a, std::string, CLI::AppFormatMode) {
    const size_t width = static_cast<size_t>(cli_help_width());
    CLI::Formatter stock;
    std::string text = cli_wrap(a->get_description(), static_cast<int>(width)) + "\n";
    text += wrap_line("Usage: ", usage, 7, width) + "\nOptions:\n";
    // Each description starts in one column, two blanks past the longest name; a name too long
    // for it (more than 22 characters) has its description start on the line below.
    const std::vector<const CLI::Option*> options =
        a->get_options([](const CLI::Option* o) { return !o->get_group().empty(); });
    std::vector<std::string> names;
    size_t column = 0;
    for (const CLI::Option* o : options) {
      names.push_back("  " + stock.make_option_name(o, false) + stock.make_option_opts(o));
      if (names.back().size() <= 24) column = std::max(column, names.back().size() + 2);
    }
    for (size_t i = 0; i < options.size(); ++i) {
      std::string head = names[i];
      if (head.size() + 2 > column) {
        text += head + "\n";
        head.clear();
      }
      head.resize(column, ' ');
      text += wrap_line(head, options[i]->get_description(), column, width);
    }
    if (!a->get_footer().empty()) {
      text += "\n" + cli_wrap(a->get_footer(), static_cast<int>(width)) + "\n";
    }
    return text;
  });
}

CliOutcome cli_parse(CLI::App* app, int argc, char** argv, CliUnknown unknown,
                     std::vector<std::string>* operands, std::string* error) {
  guard_standard_descriptors();
  operands->clear();
  if (empty_value_given(app, argc, argv, error)) return CLI_USAGE_ERROR;
  // CLI11 reports through exceptions; this is the one place that catches them.
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app->help();
    return CLI_PRINTED;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return CLI_PRINTED;
  } catch (const CLI::ArgumentMismatch& e) {
    // "--jobs: 1 required INT missing" and "--jobs: At Most 1 required but received 2" name the
    // option first: a value missing, or the option given more than once.
    const std::string text = one_line(e.what());
    const size_t colon = text.find(':');
    const bool repeated = text.find(": At Most ") != std::string::npos;
    *error =
        colon == std::string::npos
            ? text
            : text.substr(0, colon) + (repeated ? " is given more than once" : " expects a value");
    return CLI_USAGE_ERROR;
  } catch (const CLI::ParseError& e) {
    *error = one_line(e.what());
    return CLI_USAGE_ERROR;
  }
  bool options_ended = false;
  for (const std::string& arg : app->remaining()) {
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    const bool refused = unknown == CLI_UNKNOWN_REFUSED || arg.compare(0, 2, "--") == 0;
    if (!options_ended && refused && looks_like_option(arg)) {
      *error = "unknown option " + arg;
      return CLI_USAGE_ERROR;
    }
    operands->push_back(arg);
  }
  return CLI_GO_ON;
}

bool cli_int(const std::string& what, const std::string& text, int lo, int hi, int* value,
             std::string* error) {
  const bool negative = lo < 0 && !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  // Ten digits hold every int; more cannot be in range.
  if (cli_plain_digits(digits) && digits.size() <= 10) {
    const long long v = (negative ? -1 : 1) * std::stoll(digits);
    if (v >= lo && v <= hi) {
      *value = static_cast<int>(v);
      return true;
    }
  }
  *error = what + " expects a whole number from " + std::to_string(lo) + " to " +
           std::to_string(hi) + ", got '" + text + "'";
  return false;
}

bool cli_subproblem_id(const std::string& text, int num_subproblems, int* id, std::string* error) {
  if (!cli_plain_digits(text)) {
    *error = "subproblem id must be a positive decimal number, got '" + text + "'";
    return false;
  }
  const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (!digits.empty() && digits.size() <= 3 && std::stoi(digits) <= num_subproblems) {
    *id = std::stoi(digits);
    return true;
  }
  if (num_subproblems == 0) {
    *error = "there is no subproblem " + text + ": the file has no subproblems";
  } else if (num_subproblems == 1) {
    *error = "there is no subproblem " + text + ": the file has subproblem 1 only";
  } else {
    *error = "there is no subproblem " + text + ": the file has subproblems 1 to " +
             std::to_string(num_subproblems);
  }
  return false;
}

std::string cli_input_fault(const std::string& tool, const std::string& what,
                            const std::string& path, const std::string& message) {
  std::string line = message;
  if (locate_message(path, &line)) return line;
  return tool + ": " + (what.empty() ? message : what + " '" + path + "': " + message);
}

bool finish_standard_output(std::string* error) {
  std::cout.flush();
  bool failed = std::cout.fail();
  int saved = 0;
  if (fflush(stdout) != 0 || ferror(stdout) != 0) {
    failed = true;
    saved = errno;
  }
  // Closing is where a descriptor that was never writable, or a file system that reports late,
  // shows the loss.
  if (fclose(stdout) != 0 && !failed) {
    failed = true;
    saved = errno;
  }
  if (failed) {
    *error = "write error on standard output";
    if (saved != 0) *error += std::string(": ") + strerror(saved);
  }
  return !failed;
}
