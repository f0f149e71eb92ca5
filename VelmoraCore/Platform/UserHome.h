// UserHome.h: which folder is the user's home for the whole app.
//
// chooseHome() answers the home the app works in: the given value of $HOME
// when it is an absolute path, else the account's entry in the password
// database. It is called once at start; the answer is handed to everything
// that needs the home (the Model, the engine, the Trash mover, the
// scanners), and nothing reads the environment or the password database for
// the home again. The root helper never calls it.
#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace velmora {

// `environmentHome` is $HOME as the process got it, or null when unset.
// Fails with the password database's error, or no_such_file_or_directory
// when the account has no absolute home either.
[[nodiscard]] std::expected<std::string, std::error_code> chooseHome(const char* environmentHome);

// chooseHome() of this process's own $HOME.
[[nodiscard]] std::expected<std::string, std::error_code> processHome();

} // namespace velmora
