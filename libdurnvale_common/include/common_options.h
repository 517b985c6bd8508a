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
// Text to a value of the option's type; false when the text is none (a whole decimal int, a
// boolean word, an exact choice caption, rule text with at least one readable rule). The value
// is not checked against the option's limits. Strings are not copied; a rule list is new.
dv_bool dvlib_parse_optvalue(const dv_option_desc *option, const char *str, dv_optvalue *out);
// The same, with DVLIB_INVALID_OPTVALUE for text that is no value. That marker may be a valid
// value of some option, so callers that must tell use dvlib_parse_optvalue.
dv_optvalue dvlib_string_to_optvalue(const dv_option_desc *option, const char *str);
// A new heap text (free() it), or null for types without a text form.
char *dvlib_optvalue_to_string(const dv_option_desc *option);
// Within the option's limits; a string also holds no control character.
dv_bool dvlib_option_value_ok(const dv_option_desc *option, dv_optvalue value);
// Stores a copy of value; true when the stored value changed.
dv_bool dvlib_copy_option_value(dv_option_desc *option, dv_optvalue value);
dv_autopickup_rules *dvlib_copy_autopickup_rules(const dv_autopickup_rules *in);
// Rules from text ("pattern",class,state,action); ... (each ended by ';'); pieces that do not
// read are dropped. Null when no rule reads.
dv_autopickup_rules *dvlib_parse_autopickup_rules(const char *str);
void dvlib_free_autopickup_rules(dv_autopickup_rules *rules);
void dvlib_free_optlist(dv_option_desc *list);
dv_option_desc *dvlib_clone_optlist(const dv_option_desc *list);
