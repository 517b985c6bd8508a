// Reading and walling map blocks, and the checks that read their cells.
#include "lev_map.h"

#include "lev_lookup.h"
#include "lev_records.h"

#include <algorithm>
#include <string>

// Builds the current part's map from the text of a map block. Digits are dropped first, so a row
// of digits becomes an empty row, and short rows are filled up with stone.
void scan_map(const char *text) {
    std::string digitless;
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '9')
            digitless += *p;

    std::vector<std::string> rows;
    size_t start = 0;
    // A final line feed adds no row, but an empty line between others does.
    while (start < digitless.size()) {
        size_t end = digitless.find('\n', start);
        if (end == std::string::npos)
            end = digitless.size();
        rows.push_back(digitless.substr(start, end - start));
        start = end + 1;
    }
    size_t width = 0;
    for (const std::string &row : rows)
        width = std::max(width, row.size());

    terrain_map map;
    map.reserve(rows.size());
    for (size_t y = 0; y < rows.size(); y++) {
        std::vector<int8_t> cells(width, 0);
        for (size_t x = 0; x < rows[y].size(); x++) {
            int code = what_map_char(rows[y][x]);
            if (code == TERRAIN_INVALID) {
                lev_warningf("Invalid character @ (%zu, %zu) - replacing with stone", y, x);
                code = 0;
            }
            cells[x] = static_cast<int8_t>(code);
        }
        map.push_back(std::move(cells));
    }
    // These are the last valid indexes, so an empty map gives -1 and check_coord then skips every
    // position.
    lc.max_x_map = static_cast<int>(width) - 1;
    lc.max_y_map = static_cast<int>(rows.size()) - 1;
    // yyerror returns, so the oversized map is still stored and later statements are checked
    // against it.
    if (width > LEVEL_MAX_MAP_WIDTH || rows.size() > LEVEL_MAX_MAP_ROWS)
        yyerror("Map too large! (max 76 x 21)");
    lc.part.xsize = static_cast<int>(width);
    lc.part.ysize = static_cast<int>(rows.size());
    lc.part.map = std::move(map);
    lc.part_has_block = true;
}

// Gives no value outside the block or when the part has none. Negatives are ruled out before the
// casts, which would turn them into huge numbers.
std::optional<int> map_cell(int64_t x, int64_t y) {
    if (!lc.part_has_block || x < 0 || y < 0)
        return std::nullopt;
    const terrain_map &map = lc.part.map;
    if (static_cast<uint64_t>(y) >= map.size() || static_cast<uint64_t>(x) >= map[y].size())
        return std::nullopt;
    return map[y][x];
}

// Works in place. New walls do not count as room for later cells, so walls grow one cell thick.
void wallify_map() {
    terrain_map &map = lc.part.map;
    int rows = static_cast<int>(map.size());
    for (int y = 0; y < rows; y++) {
        int cols = static_cast<int>(map[y].size());
        for (int x = 0; x < cols; x++) {
            if (map[y][x] != TERRAIN_STONE)
                continue;
            for (int ny = std::max(0, y - 1); ny <= std::min(rows - 1, y + 1) && map[y][x] == TERRAIN_STONE;
                 ny++) {
                int ncols = static_cast<int>(map[ny].size());
                for (int nx = std::max(0, x - 1); nx <= std::min(ncols - 1, x + 1); nx++) {
                    int code = map[ny][nx];
                    if (code >= TERRAIN_ROOM || code == TERRAIN_CROSSWALL) {
                        // The row above is searched first, so a cell with room both above and
                        // beside it becomes a horizontal wall. The outer loop ends because the
                        // cell is no longer stone.
                        map[y][x] = ny == y ? TERRAIN_VWALL : TERRAIN_HWALL;
                        break;
                    }
                }
            }
        }
    }
}

void check_coord(int x, int y, const char *what) {
    if (x < 0 || y < 0 || x > lc.max_x_map || y > lc.max_y_map)
        return;
    std::optional<int> cell = map_cell(x, y);
    if (cell && is_wall_like(*cell))
        lev_warningf("%s placed in wall at (%02d,%02d)?!", what, x, y);
}
