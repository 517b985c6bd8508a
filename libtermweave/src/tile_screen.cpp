// Which cells' tiles an update must send: the tiles wanted against the tiles shown.
#include "graphics.h"

#include <algorithm>

namespace termweave::detail {

// Tracks three things per screen cell: the layers wanted, the layers last handed out as shown, and
// whether text was written over them. Callers set wants and marks in any order, then take_changes
// turns the differences into operations and records the wanted state as shown. A resize empties
// all three, so wants must be set again afterwards.
void TileScreen::resize(int rows, int cols) {
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    wanted_.assign(static_cast<std::size_t>(rows_ * cols_), {});
    shown_ = wanted_;
    rewritten_.assign(wanted_.size(), false);
}

void TileScreen::want(int row, int col, std::span<const int> layers) {
    if (row < 0 || col < 0 || row >= rows_ - 1 || col >= cols_)
        return; // the last row stays text
    wanted_[index(row, col)].assign(layers.begin(), layers.end());
}

void TileScreen::want_none(int row, int col) {
    if (row >= 0 && col >= 0 && row < rows_ && col < cols_)
        wanted_[index(row, col)].clear();
}

void TileScreen::text_rewritten(int row, int col) {
    if (row >= 0 && col >= 0 && row < rows_ && col < cols_)
        rewritten_[index(row, col)] = true;
}

bool TileScreen::wanted(int row, int col) const {
    return row >= 0 && col >= 0 && row < rows_ && col < cols_ && !wanted_[index(row, col)].empty();
}

std::vector<TileOp> TileScreen::take_changes() {
    std::vector<TileOp> ops;
    for (int row = 0; row < rows_; row++)
        for (int col = 0; col < cols_; col++) {
            std::size_t i = index(row, col);
            const bool changed = wanted_[i] != shown_[i];
            // A cell whose layers were removed also yields an operation, with empty layers and the
            // last field true. Rewritten text alone counts only where a tile is wanted.
            if (changed || (rewritten_[i] && !wanted_[i].empty()))
                ops.push_back({row, col, wanted_[i], !shown_[i].empty()});
            shown_[i] = wanted_[i];
            rewritten_[i] = false;
        }
    return ops;
}

// Wanted cells now differ from the empty shown state, so the next take_changes sends them again,
// as cells with nothing to replace.
void TileScreen::forget_shown() {
    for (auto &cell : shown_)
        cell.clear();
}

} // namespace termweave::detail
