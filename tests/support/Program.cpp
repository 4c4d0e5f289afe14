/*
 * Starts the real program as a child process, waits for it and gathers how it ended and what it
 * printed. RunWhirlix builds a filtered environment and an argument list, sends the standard
 * streams to files in the scratch folder, and reads those files back once the child is gone. Files
 * rather than pipes mean that the child cannot block on a full pipe while the parent waits.
 */
#include "support/Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace whirlix::testing {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

nlohmann::json ReadDump(const fs::path& file) {
  std::string text = ReadFile(file);
  // ReadFile gives empty text for a missing file too, so both cases end here rather than as a
  // parse error.
  if (text.empty()) throw std::runtime_error("no dump at " + file.string());
  return nlohmann::json::parse(text);
}

std::string Finished::Describe() const {
  return "exit " + std::to_string(exitCode) + ", signal " + std::to_string(killedBy) +
         "\n--- stdout ---\n" + output + "--- stderr ---\n" + errors;
}

Finished RunWhirlix(const fs::path& scratch, const std::vector<std::string>& arguments,
                    const std::optional<fs::path>& assets, const std::vector<std::string>& unset) {
  fs::create_directories(scratch / "home");
  fs::path outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";

  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable(*entry);
    if (variable.starts_with("WHIRLIX_") || variable.starts_with("HOME=") ||
        variable.starts_with("XDG_DATA_HOME=")) {
      continue;
    }
    if (std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
          // The "=" makes the whole name match: unsetting "LANG" leaves "LANGUAGE=..." alone.
          return variable.starts_with(name + "=");
        })) {
      continue;
    }
    environment.emplace_back(variable);
  }
  environment.push_back("HOME=" + (scratch / "home").string());
  environment.push_back("XDG_DATA_HOME=" + (scratch / "home" / "data").string());
  if (assets) environment.push_back("WHIRLIX_ASSETS=" + assets->string());

  std::vector<std::string> words{WHIRLIX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These arrays point into the strings of `words` and `environment`, so neither vector may change
  // from here until the spawn. Both arrays must end in a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child carries out the actions in the order added. Changing folder after the opens lets a
  // relative `scratch` still resolve from the parent's working folder.
  posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
  pid_t pid = 0;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and need not set errno.
  if (failed) throw std::runtime_error(std::string("cannot start whirlix: ") + strerror(failed));

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs; only other errors give up.
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  Finished run;
  // Only one of the two holds, so a run ended by a signal keeps exitCode at -1.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.killedBy = WTERMSIG(status);
  run.output = ReadFile(outFile);
  run.errors = ReadFile(errFile);
  return run;
}

}  // namespace whirlix::testing
