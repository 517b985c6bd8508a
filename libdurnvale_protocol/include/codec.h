// The engine's records as message fields, both ways. Every decoder checks what it reads (types,
// ranges, text lengths, list sizes) and throws BadMessage; what it returns is safe to hand on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "durnvale_client.h"
#include "durnvale_types.h"
#include "frame.h"

namespace dvproto {

json encode_player_info(const dv_player_info &info);
dv_player_info decode_player_info(const json &value);

// Lists travel as arrays; a decoded list is a heap list the receiver frees (dealloc_menulist,
// dealloc_objmenulist) or hands to a slot that consumes it.
json encode_menulist(const dv_menulist &menu);
dv_menulist decode_menulist(const json &value);
json encode_objlist(const dv_objlist &objects);
dv_objlist decode_objlist(const json &value);

// The map: only squares that are not all zero travel; the rest decode as zero.
json encode_screen(const dv_dbuf_entry (&dbuf)[ROWNO][COLNO]);
void decode_screen(const json &value, dv_dbuf_entry (&dbuf)[ROWNO][COLNO]);

// A command and its argument, owning its texts.
struct Command {
    std::string cmd;
    std::string str;
    dv_cmd_arg arg{};
    dv_cmd_and_arg view() const; // points into this object
};
json encode_command(const dv_cmd_and_arg &command);
Command decode_command(const json &value);

// The character-creation tables, owning their names.
class Roles {
  public:
    const dv_roles_info *info() const { return &info_; }

  private:
    friend std::unique_ptr<Roles> decode_roles(const json &value);
    std::vector<std::string> names_;
    std::vector<const char *> pointers_;
    std::vector<dv_bool> matrix_;
    dv_roles_info info_{};
};
json encode_roles(const dv_roles_info &roles);
std::unique_ptr<Roles> decode_roles(const json &value);

// Option lists: a decoded list is a fresh heap list for dvlib_free_optlist, null for JSON null.
json encode_options(const dv_option_desc *list);
dv_option_desc *decode_options(const json &value);
// One value, typed by the option it belongs to. A decoded text or rule list is a heap copy that
// free_optvalue releases.
json encode_optvalue(dv_opttype type, dv_optvalue value);
dv_optvalue decode_optvalue(dv_opttype type, const json &value);
void free_optvalue(dv_opttype type, dv_optvalue value);

// Game lists and score lists: heap arrays (free()), null when empty.
json encode_games(const dvnet_game *games, int count);
dvnet_game *decode_games(const json &value, int *count);
json encode_topten(const dv_topten_entry *entries, int count);
dv_topten_entry *decode_topten(const json &value, int *count);

json encode_cmd_descs(const dv_cmd_desc *commands, int count);
std::vector<dv_cmd_desc> decode_cmd_descs(const json &value);

// The drawing tables, owning their names.
class DrawingInfo {
  public:
    dv_drawing_info *info() { return &info_; }

  private:
    friend std::unique_ptr<DrawingInfo> decode_drawing_info(const json &value);
    std::vector<std::string> names_;
    std::vector<std::vector<dv_symdef>> tables_;
    dv_drawing_info info_{};
};
json encode_drawing_info(const dv_drawing_info &info);
std::unique_ptr<DrawingInfo> decode_drawing_info(const json &value);

json encode_desc(const dv_desc_buf &desc);
dv_desc_buf decode_desc(const json &value);

json encode_server_version(const dvnet_server_version &version);
dvnet_server_version decode_server_version(const json &value);

} // namespace dvproto
