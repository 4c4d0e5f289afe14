#pragma once
// Test support: running the real whirlix program as a player or a CI job would, each run in a
// scratch folder with a home and data folder of its own, and reading what it left behind.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace whirlix::testing {

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& text);
// The state dump in `file`; throws when there is none.
nlohmann::json ReadDump(const std::filesystem::path& file);

// A finished run of the program.
struct Finished {
  int exitCode = -1;   // -1 when it did not exit by itself
  int killedBy = 0;    // the signal that ended it, if one did
  std::string output;  // standard output
  std::string errors;  // standard error

  std::string Describe() const;
};

// Runs build/whirlix with `arguments` in `scratch` (made if missing): standard input from
// /dev/null, standard output and error into files there, HOME and XDG_DATA_HOME inside it, and
// no WHIRLIX_* variables from the test's environment except `assets` as WHIRLIX_ASSETS, and
// none of the variables named in `unset`.
Finished RunWhirlix(const std::filesystem::path& scratch, const std::vector<std::string>& arguments,
                    const std::optional<std::filesystem::path>& assets = std::nullopt,
                    const std::vector<std::string>& unset = {});

}  // namespace whirlix::testing
