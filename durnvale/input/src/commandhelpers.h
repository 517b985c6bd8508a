// What the key table, the dispatch and the binding editor share: the command kinds and small
// helpers for notices. Private to the input layer.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dvcurses/dialog.h"
#include "dvcurses/keymap.h"

namespace {

constexpr unsigned char ctrl(char c) {
    return static_cast<unsigned char>(c & 0x1f);
}

constexpr unsigned int DIRECTION_CMD = CLIENT_CMD_MOVE | CLIENT_CMD_RUN | CLIENT_CMD_GO;
// Engine commands may use only these; the bits above belong to the client's own commands.
constexpr unsigned int ENGINE_FLAG_MASK = CLIENT_CMD_MOVE - 1;

// A key and the name of the command it is bound to.
struct fixed_binding {
    int key;
    const char *command;
};

inline dv_cmd_desc *const repeatcount_command = &builtin_commands[35];

inline bool is_client_command(const dv_cmd_desc *cmd) {
    return cmd && (cmd->flags & CLIENT_CMD);
}

inline bool is_engine_command(const dv_cmd_desc *cmd, const char *name) {
    return cmd && !is_client_command(cmd) && std::strcmp(cmd->name, name) == 0;
}

// A message box with a formatted text.
inline void notice(const std::string &text) {
    curses_msgwin(text.c_str(), krc_notification);
}

inline std::string format(const char *fmt, const char *a, const char *b = "", const char *c = "") {
    int len = std::snprintf(nullptr, 0, fmt, a, b, c);
    std::string out(static_cast<size_t>(std::max(len, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, a, b, c);
    return out;
}

inline void bad_command(int key) {
    keymap_io.message(format("Bad command: '%s'.", friendly_keyname(key)).c_str());
}

} // namespace
