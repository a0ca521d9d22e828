#include "HelpFormat.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

// The parts of a CLI11 type name that tell a reader nothing the description
// does not: the C++ type and the range check's text.
bool IsTypeNoise(const std::string& part) {
  static const std::string noise[] = {"TEXT", "FLOAT", "INT", "UINT", "NUMBER", "FILE", "POSITIVE", "NONNEGATIVE"};
  return std::find(std::begin(noise), std::end(noise), part) != std::end(noise) ||
         part.find(" in [") != std::string::npos;
}

// "--out-dir" gives "OUT-DIR".
std::string UpperName(const CLI::Option& option) {
  std::string name = option.get_lnames().empty() ? option.get_single_name() : option.get_lnames().front();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

// What a value is called: the choices or the check's own name when the type
// name holds one, else the option's name.
std::string ValueName(const CLI::Option& option) {
  std::string kept;
  for (const std::string& part : CLI::detail::split(option.get_type_name(), ':'))
    if (!part.empty() && !IsTypeNoise(part)) kept += (kept.empty() ? "" : ":") + part;
  return kept.empty() ? UpperName(option) : kept;
}

class PlainFormatter : public CLI::Formatter {
public:
  // "--no-optimize{false}" is how CLI11 learns the flag's value; a reader
  // wants "--no-optimize".
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = Formatter::make_option_name(option, positional);
    for (size_t open = name.find('{'); open != std::string::npos; open = name.find('{', open))
      name.erase(open, name.find('}', open) - open + 1);
    return name;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    // A flag takes no value; a positional is named already.
    if (option->get_expected_max() == 0) return "";
    std::string opts = option->nonpositional() ? " " + ValueName(*option) : "";
    if (option->get_expected_max() == CLI::detail::expected_max_vector_size) opts += " ...";
    if (option->get_required()) opts += " " + get_label("REQUIRED");
    return opts;
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    const std::string& description = option->get_description();
    const std::string& fallback = option->get_default_str();
    if (fallback.empty() || description.find("default") != std::string::npos) return description;
    return description + " (default: " + fallback + ")";
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> PlainHelp() { return std::make_shared<PlainFormatter>(); }

}  // namespace cli
