/*
 * Prepares the Windows service before its body runs. PrepareService sets up the data folder, the
 * working directory, the log file and the failure actions. It then reads the settings, keeps
 * secrets out of the command line and environment, applies the settings' environment and checks
 * the credentials. It answers the body's options, or the error that refuses the start. Each step
 * depends on the one before: the log file needs the logs folder, and the secrets check must run
 * before the settings' variables are set.
 */
#include "app/windows/service_start.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/windows/data_folder.h"
#include "app/windows/failure_actions.h"
#include "app/windows/private_access.h"
#include "app/windows/wide.h"
#include "base/path_text.h"
#include "config/flags.h"
#include "config/secrets.h"
#include "config/service_settings.h"
#include "log/log.h"
#include "log/log_file.h"

namespace vesk::app {
namespace {
namespace fs = std::filesystem;

// 10 << 20 is 10,485,760 bytes per log file, with five rotated files kept.
constexpr log::Rotation kLogRotation{.max_bytes = 10 << 20, .kept = 5};

void SetVariable(std::string_view name, std::string_view value) {
  // _wputenv takes one "NAME=value" wide string.
  _wputenv((Wide(name) + L"=" + Wide(value)).c_str());  // an empty value removes it
}

// The settings file, read into options and environment; a missing file is
// written as the template first.
Result<config::ServiceSettings> ReadSettings(const fs::path& file, const fs::path& credentials) {
  const std::string name = PathText(file);
  std::error_code ec;
  // An error from exists counts as missing, so the template is written.
  if (!fs::exists(file, ec)) {
    std::string text;  // in Windows' line ends, for Notepad
    for (char c : config::ServiceSettingsTemplate()) {
      // Each '\n' becomes "\r\n", e.g. "a\nb" is written as "a\r\nb"; the binary stream adds no
      // second translation.
      if (c == '\n') text += '\r';
      text += c;
    }
    std::ofstream out(file, std::ios::binary);
    // Both the write and the flush are checked, so a full disk is reported instead of leaving a
    // short file.
    if (!(out << text) || !out.flush()) return Error::New("cannot write the settings file " + name);
    log::Info("wrote the settings file ", name, ": fill it in, then start the service again");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error::New("cannot read the settings file " + name);
  // The whole file is read into one string before parsing; binary mode leaves the "\r" in place.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Result<std::vector<config::EnvEntry>> entries = config::ParseEnvFile(text, name);
  if (!entries.ok()) return entries.error();
  // The credentials path is passed so the settings' messages can name the credentials folder.
  return config::ServiceSettingsFrom(*entries, name, PathText(credentials));
}

// A secret on the command line refuses the start; one in the environment
// is removed from it, with a warning.
Error KeepSecretsInCredentials(const std::vector<std::string>& command_line, const fs::path& credentials) {
  // Only the first secret found on the command line is reported.
  if (std::optional<config::SecretSource> s = config::SecretAmongOptions(command_line)) {
    return Error::New(std::string(s->what) + " is given on the service's command line (-" + std::string(s->option) +
                      "), which every local user can read in the service's registry key: remove it there and put " +
                      "it in the file " + std::string(s->credential) + " of the credentials folder " +
                      PathText(credentials));
  }
  for (const config::SecretSource& s : config::kSecretSources) {
    const std::string variable(s.variable);
    // getenv gives nullptr only for an unset variable; one set even to an empty value is still
    // removed and warned about.
    if (std::getenv(variable.c_str()) == nullptr) continue;
    SetVariable(variable, "");
    log::Warn(variable, " in the service's environment is ignored: a service takes ", s.what, " from the file ",
              s.credential, " of the credentials folder ", PathText(credentials));
  }
  return Error();
}

// The folder and each secret in it that exists: readable by SYSTEM and
// Administrators alone.
Error CheckCredentials(const fs::path& folder) {
  std::error_code ec;
  // Creating an existing folder is not an error; ec is set only when creation fails.
  fs::create_directory(folder, ec);  // takes the data folder's rights
  if (ec) return Error::New("cannot create the credentials folder " + PathText(folder) + ": " + ec.message());
  // The folder is checked before its files, so a readable folder is reported first.
  if (Error err = CheckPrivate(folder, "the credentials folder")) return err;
  for (const config::SecretSource& s : config::kSecretSources) {
    const fs::path file = folder / s.credential;
    // A secret file that is missing, or whose existence cannot be checked, is skipped.
    if (!fs::exists(file, ec)) continue;
    if (Error err = CheckPrivate(file, "the credential file")) return err;
  }
  return Error();
}

}  // namespace

Result<std::vector<std::string>> PrepareService(const std::wstring& name,
                                                const std::vector<std::string>& command_line) {
  // Each step below uses the data folder, so a failure here ends the start.
  Result<fs::path> data = DataFolder();
  if (!data.ok()) return data.error();
  if (Error err = MakePrivateFolder(*data)) return err;
  const fs::path logs = *data / "logs";
  std::error_code ec;
  fs::current_path(*data, ec);
  // The logs folder is created only when changing the working directory succeeded; one message
  // covers either failure.
  if (!ec) fs::create_directory(logs, ec);
  if (ec) return Error::New("cannot use the data folder " + PathText(*data) + ": " + ec.message());
  // Until this succeeds, log output goes wherever it went before.
  if (Error err = log::SetOutputFile(logs / "vesk-gateway.log", kLogRotation)) return err;
  log::Info("service ", Utf8(name), " starting in ", PathText(*data));
  // Failing to set the failure actions is only a warning; the start goes on.
  if (Error err = SetRestartOnFailure(name)) log::Warn("not restarted after a failure: ", err.Text());

  const fs::path credentials = *data / "credentials";
  Result<config::ServiceSettings> settings = ReadSettings(*data / config::kServiceSettingsFile, credentials);
  if (!settings.ok()) return settings.error();
  // This runs after the settings are read but before their environment is applied.
  if (Error err = KeepSecretsInCredentials(command_line, credentials)) return err;
  // Each of the settings' variables is set in the process, and an empty value removes it.
  for (const config::EnvEntry& e : settings->environment) SetVariable(e.name, e.value);
  if (Error err = CheckCredentials(credentials)) return err;
  // The body finds the credentials folder through this variable, set only after the check passed.
  SetVariable("CREDENTIALS_DIRECTORY", PathText(credentials));

  std::vector<std::string> options = std::move(settings->options);
  // The command line's options come after the settings' options.
  options.insert(options.end(), command_line.begin(), command_line.end());
  return options;
}

}  // namespace vesk::app
