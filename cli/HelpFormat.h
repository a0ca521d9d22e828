#pragma once
// --help as a person reads it: each value named after its option (or by the
// choices it takes) instead of CLI11's type names such as TEXT:FILE or
// FLOAT, and each default said in the option's description.
#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

std::shared_ptr<CLI::Formatter> PlainHelp();

}  // namespace cli
