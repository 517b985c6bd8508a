// What a typed extended-command name that names no command could have meant.
#pragma once

#include <string>
#include <vector>

// The offered names the text could mean, best first: those it begins (in any case), else those
// holding it, else those a slip of a key or two away. At most six; "?" is never one.
std::vector<std::string> commands_it_could_mean(const std::string &typed,
                                                const std::vector<const char *> &offered);
// The notice for a name that is no command: the candidates when there are any.
std::string unknown_command_text(const std::string &typed, const std::vector<std::string> &candidates);
