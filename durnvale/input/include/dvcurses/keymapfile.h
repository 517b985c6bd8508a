// The keymap file: the user's key bindings and which commands the extended-command prompt
// offers, applied over the default key table at start-up and written back by the key-binding
// editor. Bindings of commands this engine does not know are kept and written back, so one file
// serves several engines.
//
// Lines: "<key in hex> <command>", "EXT <command>" or "NOEXT <command>"; the command is the rest
// of the line. A key field is read whole, as hexadecimal digits only; a code above
// KEY_MAX_BINDABLE is skipped, and a field that is no code at all (or 0) makes the file damaged.
// A damaged file is kept aside as keymap.conf.bad before a new one is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dvcurses/keymap.h"
#include "dvcurses/userdirs.h"

inline constexpr size_t KEYMAP_FILE_MAX = 1 << 20;

// Commands named by the file that neither the engine nor the client has; their records stay put
// while more are added, so the pointers of unknown_keymap stay valid.
dv_cmd_desc *unknown_command(const char *name);
int unknown_command_count();
// The key's binding to an unknown command, or null.
dv_cmd_desc *unknown_binding(int key);
void free_unknown_commands();

// A binding made in this session: it replaces what the file bound to an unknown command there.
void rebind_key(int key, dv_cmd_desc *cmd);

enum class keymap_text_result { applied, old_format, damaged };
// Applies the file's text over the current table (the pure part of read_keymap).
keymap_text_result apply_keymap_text(std::string_view text);
// The whole file as write_keymap writes it.
std::string keymap_file_text();

// "keymap.conf" in the configuration folder, or "<account>.keymap" in connection-only mode.
bool keymap_file_name(std::string &path);

// False when the file is missing, unreadable or rejected (the defaults then stay in force); all but
// a missing file are reported.
dv_bool read_keymap();
// A failed write is reported; an existing file then stays as it was.
void write_keymap();
