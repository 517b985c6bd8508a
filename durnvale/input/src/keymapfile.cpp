// The keymap file (see the header). The file only adds and replaces bindings: what it does not
// name keeps its default.
#include "dvcurses/keymapfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvcurses/clientfile.h"
#include "dvcurses/dialog.h"
#include "dvcurses/display.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "safefile.h"

namespace {

// Commands the file names that find_command does not know, kept so that keymap_file_text can write
// them back. A deque, because push_back leaves the existing elements where they are:
// unknown_keymap and the callers of unknown_command hold pointers to them.
std::deque<dv_cmd_desc> unknown_commands;
// Indexed by key code. An entry here leaves the key's live binding working, but takes its place
// when the file text is made.
std::array<dv_cmd_desc *, KEYMAP_SLOTS> unknown_keymap;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The key code of a whole field of hexadecimal digits: 1..KEY_MAX_BINDABLE, key_beyond_range for
// a code above it (skipped, as keys up there are the mouse's), or 0 for no key at all.
constexpr int key_beyond_range = -1;

// "6b" gives 6 * 16 + 11 = 107, the code of 'k'. An empty field, "0", or a field with a character
// that is no hexadecimal digit gives 0.
int parse_key_field(std::string_view field) {
    if (field.empty())
        return 0;
    int key = 0;
    bool beyond = false;
    for (char c : field) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return 0;
        // Stopping the sum at the first value past the limit keeps a long field from overflowing
        // int. The loop still runs on, so a bad character further along makes the result 0 rather
        // than key_beyond_range.
        if (!beyond)
            key = key * 16 + digit;
        beyond = beyond || key > KEY_MAX_BINDABLE;
    }
    return beyond ? key_beyond_range : key;
}

enum class line_result { ok, old_format, damaged };

// Splits at the first run of blanks: "6b north" binds key 107 to north, while EXT or NOEXT before
// a name sets or clears its flag. Later blanks belong to the name.
line_result apply_line(std::string_view line) {
    size_t blank = 0;
    while (blank < line.size() && !is_blank(line[blank]))
        blank++;
    std::string_view field = line.substr(0, blank);
    size_t name_start = blank;
    while (name_start < line.size() && is_blank(line[name_start]))
        name_start++;
    // Cut as a record holds it before the look-up, so that it reads back as the same command.
    char name[sizeof(dv_cmd_desc::name)];
    std::string_view full = line.substr(name_start);
    // Without a NUL, find gives npos, the largest size_t, so min picks the room left beside the
    // terminator.
    full = full.substr(0, std::min(full.find('\0'), sizeof name - 1));
    std::memcpy(name, full.data(), full.size());
    name[full.size()] = '\0';
    if (name[0] == '-')
        return line_result::old_format;
    if (!name[0])
        return line_result::damaged;
    dv_cmd_desc *cmd = find_command(name);
    bool unknown = !cmd;
    if (unknown)
        cmd = unknown_command(name);
    if (field == "EXT") {
        cmd->flags |= CMDPROP_EXTENDED;
        return line_result::ok;
    }
    if (field == "NOEXT") {
        cmd->flags &= ~CMDPROP_EXTENDED;
        return line_result::ok;
    }
    int key = parse_key_field(field);
    if (!key)
        return line_result::damaged;
    if (key == key_beyond_range)
        return line_result::ok;
    if (unknown) {
        // The live binding is left alone; only the name the file gave the key is remembered.
        unknown_keymap[static_cast<size_t>(key)] = cmd;
    } else {
        set_keymap_binding(key, cmd);
        // The later line wins: without this, keymap_file_text would still write the unknown name
        // an earlier line gave the key.
        unknown_keymap[static_cast<size_t>(key)] = nullptr;
    }
    return line_result::ok;
}

void add_flag_line(std::string &text, const dv_cmd_desc &cmd) {
    text += (cmd.flags & CMDPROP_EXTENDED) ? "EXT " : "NOEXT ";
    text += cmd.name;
    text += '\n';
}

enum class file_read { ok, missing, unreadable, too_large };

// The whole file, when it is a regular file within the cap; open_client_file reports the rest.
file_read read_whole_file(const std::string &path, std::string &text) {
    bool missing = false;
    int fd = open_client_file(path, &missing);
    if (fd < 0)
        return missing ? file_read::missing : file_read::unreadable;
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because close may change errno.
            int error = errno;
            close(fd);
            curses_raw_print(file_error_text("read", path, error).c_str());
            note_unreadable_file(path);
            return file_read::unreadable;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked as the data arrives, so the text never grows more than one buffer past the cap.
        // A file of exactly KEYMAP_FILE_MAX bytes passes.
        if (text.size() > KEYMAP_FILE_MAX) {
            close(fd);
            return file_read::too_large;
        }
    }
    close(fd);
    return file_read::ok;
}

// The user's file is kept aside before anything writes a new one over it.
void report_damaged(const std::string &path) {
    curses_msgwin("Bad/damaged keymap.conf. Reverting to defaults.", krc_notification);
    note_unreadable_file(path);
}

} // namespace

// Finds or adds the record, so a name has one record however many lines use it. The name is cut to
// the field's size before the comparison, and a new record starts with no flags.
dv_cmd_desc *unknown_command(const char *name) {
    dv_cmd_desc wanted{};
    std::snprintf(wanted.name, sizeof wanted.name, "%s", name);
    for (dv_cmd_desc &cmd : unknown_commands)
        if (std::strcmp(cmd.name, wanted.name) == 0)
            return &cmd;
    unknown_commands.push_back(wanted);
    return &unknown_commands.back();
}

int unknown_command_count() {
    return static_cast<int>(unknown_commands.size());
}

dv_cmd_desc *unknown_binding(int key) {
    if (key < 1 || key > KEY_MAX_BINDABLE)
        return nullptr;
    return unknown_keymap[static_cast<size_t>(key)];
}

void free_unknown_commands() {
    // The pointers go before the records they point to. Pointers handed out by unknown_command are
    // invalid from here on.
    unknown_keymap.fill(nullptr);
    unknown_commands.clear();
}

void rebind_key(int key, dv_cmd_desc *cmd) {
    if (key < 1 || key > KEY_MAX_BINDABLE)
        return;
    set_keymap_binding(key, cmd);
    unknown_keymap[static_cast<size_t>(key)] = nullptr;
}

// Lines take effect one by one, so a failure leaves the earlier ones applied; read_keymap answers
// that with init_keymap.
keymap_text_result apply_keymap_text(std::string_view text) {
    unknown_keymap.fill(nullptr);
    // The records stay: a flag set by the file on an unknown command is the same command's.
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // On a last line without a line end, end + 1 would wrap to 0, remove nothing and loop
        // forever. The '\n' of a "\r\n" pair yields an empty line, skipped below.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        line_result result = apply_line(line);
        if (result == line_result::old_format)
            return keymap_text_result::old_format;
        if (result == line_result::damaged)
            return keymap_text_result::damaged;
    }
    return keymap_text_result::applied;
}

std::string keymap_file_text() {
    std::string text;
    char line[64];
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++) {
        // Asked first, as the key may also have a live binding, which would otherwise replace the
        // player's line in the file.
        const dv_cmd_desc *cmd = unknown_binding(key);
        if (!cmd)
            cmd = keymap_binding(key);
        // apply_line takes a name that starts with '-' for the old format, so such a key line
        // could not be read back.
        if (!cmd || std::strcmp(cmd->name, "-") == 0)
            continue;
        std::snprintf(line, sizeof line, "%x ", static_cast<unsigned>(key));
        text += line;
        text.append(cmd->name, strnlen(cmd->name, sizeof cmd->name));
        text += '\n';
    }
    for (int i = 0; i < cmdcount; i++)
        add_flag_line(text, commandlist[i]);
    for (const dv_cmd_desc &cmd : unknown_commands)
        add_flag_line(text, cmd);
    return text;
}

bool keymap_file_name(std::string &path) {
    return config_file_path("keymap.conf", ".keymap", path);
}

// True only when the whole text was applied. The defaults must already be in the table, since a
// missing or unreadable file leaves it as it stands.
dv_bool read_keymap() {
    std::string path, text;
    if (!keymap_file_name(path))
        return false;
    file_read got = read_whole_file(path, text);
    if (got == file_read::missing || got == file_read::unreadable)
        return false;
    if (got == file_read::too_large) {
        report_damaged(path);
        init_keymap();
        return false;
    }
    switch (apply_keymap_text(text)) {
    case keymap_text_result::applied:
        return true;
    case keymap_text_result::old_format:
        curses_msgwin("keymap.conf has changed format. Your keybindings have reverted to defaults.",
                      krc_notification);
        note_unreadable_file(path); // the old file is kept aside, not lost
        init_keymap();
        // Writes the live table, so init_keymap has to come first.
        write_keymap();
        return false;
    case keymap_text_result::damaged:
        break;
    }
    report_damaged(path);
    init_keymap();
    return false;
}

void write_keymap() {
    std::string path;
    // The checks run in this order and the first to fail ends the call, so the step that keeps the
    // old file aside is reached only when a write may follow.
    if (!keymap_file_name(path) || !may_write_client_file(path) || !keep_unreadable_file_aside(path))
        return;
    if (!write_file_atomically(path, keymap_file_text(), new_file_exactly(0600)))
        curses_raw_print(file_error_text("write", path, errno).c_str());
}
