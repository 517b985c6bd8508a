// The option files: the interface file (the client's options) and the game file (the engine's
// options as last known outside a game), one "name=value" line per option.
//
// How '#' reads, so that every value the client writes reads back the same: a '#' before the
// first '=' makes the line a comment. A value that starts with '"' and has a later '"' followed
// by nothing but blanks or a '#' comment is quoted: everything between the first and that last
// quote is the value, '#' and '"' included. Otherwise a '#' outside a pair of quotes starts a
// comment (so a '#' in an autopickup pattern survives), and a value that then begins and ends
// with two quotes loses them. The client quotes strings and enumerations and never writes a
// control character, so a value is always one line and always comes back whole.
#include "dvcurses/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "durnvale_client.h"
#include "dvcurses/clientfile.h"
#include "dvcurses/display.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "safefile.h"

namespace {

const char header[] = "# note: this file is rewritten whenever options are\n"
                      "# changed and a game is not running\n";

// Blanks are the ASCII ones only: a byte of a UTF-8 sequence is never one, whatever the locale.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The value between the first quote and the last one, when only blanks or a comment follow it.
bool quoted_value(std::string_view text, std::string &out) {
    if (text.size() < 2 || text.front() != '"')
        return false;
    size_t close = text.rfind('"');
    if (close == 0)
        return false;
    std::string_view rest = trim(text.substr(close + 1));
    if (!rest.empty() && rest.front() != '#')
        return false;
    out = text.substr(1, close - 1);
    return true;
}

std::string_view before_comment(std::string_view text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '#' && !quoted)
            return text.substr(0, i);
    }
    return text;
}

bool has_control_character(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool plain_name(std::string_view name) {
    if (name.empty() || has_control_character(name))
        return false;
    for (char c : name)
        if (c == '=' || c == '#' || c == '"' || is_blank(c))
            return false;
    return true;
}

// The line for one option, or nothing for options without a text form or whose text could not
// be read back as one line.
bool option_line(const dv_option_desc &o, std::string &line) {
    if (!plain_name(o.name))
        return false;
    char *text = dvlib_optvalue_to_string(&o);
    if (!text)
        return false;
    std::string value = text;
    std::free(text);
    if (has_control_character(value))
        return false;
    bool quoted = o.type == OPTTYPE_ENUM || o.type == OPTTYPE_STRING;
    line = std::string(o.name) + (quoted ? "=\"" : "=") + value + (quoted ? "\"\n" : "\n");
    return true;
}

void apply_value(dv_option_desc *option, const config_line &line) {
    dv_optvalue value;
    if (!dvlib_parse_optvalue(option, line.value.c_str(), &value))
        return;
    curses_set_option(line.name.c_str(), value);
    if (option->type == OPTTYPE_AUTOPICKUP_RULES)
        dvlib_free_autopickup_rules(value.ar);
}

void apply_line(const config_line &line) {
    if (dv_option_desc *client = dvlib_find_option(curses_options, line.name.c_str())) {
        apply_value(client, line);
        return;
    }
    dv_option_desc *list = curses_get_dv_opts();
    if (!list)
        return;
    if (dv_option_desc *engine = dvlib_find_option(list, line.name.c_str()))
        apply_value(engine, line);
    curses_free_dv_opts(list);
}

// The user's file stays theirs: it is kept aside before the next save writes over it.
void report_corrupted(const std::string &filename) {
    curses_raw_print("warning: corrupted configuration file");
    note_unreadable_file(filename);
}

void report_failure(const char *what, const std::string &filename, int error) {
    curses_raw_print(file_error_text(what, filename, error).c_str());
}

config_store store_atomically(const std::string &path, std::string_view contents) {
    atomic_file file;
    if (!file.open(path, always_exactly(0600)))
        return config_store::open_failed;
    if (std::fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        int saved = errno;
        file.discard();
        errno = saved;
        return config_store::write_failed;
    }
    return file.commit() ? config_store::written : config_store::write_failed;
}

} // namespace

config_writer_fn config_writer = store_atomically;

bool parse_config_line(std::string_view line, config_line &out) {
    // a NUL would cut the name or value short where it is used as C text: binary, not a line
    if (line.find('\0') != std::string_view::npos)
        return false;
    size_t eq = line.find('=');
    size_t hash = line.find('#');
    if (eq == std::string_view::npos || hash < eq)
        return false;
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (name.empty())
        return false;
    out.name = name;
    if (quoted_value(value, out.value))
        return true;
    value = trim(before_comment(value));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    out.value = value;
    return true;
}

std::string config_file_text(const dv_option_desc *options) {
    std::string text = header;
    std::string line;
    for (const dv_option_desc *o = options; o && o->name; o++)
        if (option_line(*o, line))
            text += line;
    return text;
}

dv_bool get_config_name(std::string &path, dv_bool ui) {
    return config_file_path(ui ? "curses.conf" : "Velmoor.conf", ui ? ".curses.rc" : ".Velmoor.rc", path);
}

bool read_config_stream(FILE *in) {
    capped_line_reader reader(in, CONFIG_MAX_LINE);
    std::vector<config_line> lines;
    std::string text;
    bool in_long_line = false;
    long bytes = 0;
    for (;;) {
        line_status status = reader.next(text);
        if (status == line_status::end)
            break;
        if (status == line_status::error)
            return false;
        bytes += static_cast<long>(text.size()) + 1;
        if (bytes > CONFIG_MAX_FILE)
            return false;
        if (status == line_status::too_long) {
            in_long_line = true; // the reader stops inside it; what follows up to its end goes too
            continue;
        }
        if (in_long_line) {
            in_long_line = false;
            continue;
        }
        config_line line;
        if (parse_config_line(text, line))
            lines.push_back(std::move(line));
    }
    for (const config_line &line : lines)
        apply_line(line);
    return true;
}

void read_config_file(const std::string &filename) {
    int fd = open_client_file(filename);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size == 0) { // an empty file changes nothing
        close(fd);
        return;
    }
    if (st.st_size > CONFIG_MAX_FILE) {
        close(fd);
        report_corrupted(filename);
        return;
    }
    FILE *in = fdopen(fd, "rb");
    if (!in) {
        close(fd);
        return;
    }
    if (!read_config_stream(in))
        report_corrupted(filename);
    std::fclose(in);
}

bool write_config_file(const std::string &filename, const dv_option_desc *options) {
    if (!may_write_client_file(filename) || !keep_unreadable_file_aside(filename))
        return false;
    std::string text = config_file_text(options);
    config_store result = config_writer(filename, text);
    if (result == config_store::open_failed && (errno == ENOENT || errno == ENOTDIR)) {
        std::string folder; // made again, with its parents, if it went away
        get_gamedir(CONFIG_DIR, folder);
        result = config_writer(filename, text);
    }
    if (result != config_store::written)
        report_failure(result == config_store::open_failed ? "open" : "write", filename, errno);
    return result == config_store::written;
}

void read_ui_config() {
    std::string path;
    if (get_config_name(path, true))
        read_config_file(path);
}

dv_bool read_dv_config() {
    dv_option_desc *list = dvnet_get_options();
    if (!list)
        return false;
    dvlib_free_optlist(dv_options);
    dv_options = list;
    std::string path;
    if (get_config_name(path, false))
        read_config_file(path);
    return true;
}

void write_ui_config() {
    std::string path;
    if (get_config_name(path, true))
        write_config_file(path, curses_options);
}

void write_dv_config() {
    std::string path;
    if (get_config_name(path, false))
        write_config_file(path, dv_options);
}
