// Helpers that convert, check, copy and free option values; shared by the client and the engine.
#pragma once

#include "durnvale_types.h"

inline constexpr int DVLIB_INVALID_OPTVALUE = -99999;
inline constexpr int DVLIB_MAX_AUTOPICKUP_RULES = 1000;

struct dvlib_boolopt_map {
    const char *optname; // null ends the table
    dv_bool *addr;
};

dv_option_desc *dvlib_find_option(dv_option_desc *optlist, const char *name);
dv_bool *dvlib_find_boolopt(const dvlib_boolopt_map *map, const char *name);
dv_optvalue dvlib_string_to_optvalue(const dv_option_desc *option, const char *str);
// A new heap text (free() it), or null for types without a text form.
char *dvlib_optvalue_to_string(const dv_option_desc *option);
dv_bool dvlib_option_value_ok(const dv_option_desc *option, dv_optvalue value);
// Stores a copy of value; true when the stored value changed.
dv_bool dvlib_copy_option_value(dv_option_desc *option, dv_optvalue value);
dv_autopickup_rules *dvlib_copy_autopickup_rules(const dv_autopickup_rules *in);
dv_autopickup_rules *dvlib_parse_autopickup_rules(const char *str);
void dvlib_free_autopickup_rules(dv_autopickup_rules *rules);
void dvlib_free_optlist(dv_option_desc *list);
dv_option_desc *dvlib_clone_optlist(const dv_option_desc *list);
