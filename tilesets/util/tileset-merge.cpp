// Post-processing of the merged working set: the image lock, duplicate references, dropping
// unused images, transparency, and building the palette.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tilesequence.h"
#include "tileset.h"

namespace {

// Reduces the merged global state in ts to what the output needs: references are moved onto the
// locked image if there is one, a tile and mask pair keeps its latest reference, unneeded images
// lose their pixels, and the palette is collected from the rest. process_merged_tileset runs these
// steps in order, and later steps rely on earlier ones, because a deleted reference is only marked
// with tile number -1 until duplicates are removed. palette_builder does the colour work through
// ts.palette and ts.palettechannels, and may rewrite the pixels it is given.
struct image_hash {
    size_t operator()(const tile_image &image) const {
        uint64_t h = 1469598103934665603ull;
        for (const pixel &p : image)
            h = (h ^ pixel_key(p)) * 1099511628211ull;
        return size_t(h);
    }
};

struct tile_key_hash {
    size_t operator()(const std::pair<int, unsigned long long> &k) const {
        return std::hash<unsigned long long>()(k.second * 1000003u ^ unsigned(k.first));
    }
};

bool image_index_error() {
    fprintf(stderr, "Error: image index out of range\n");
    return false;
}

// Alpha counts three times as much as a colour channel: from (10, 10, 10, 255), the colour (40,
// 40, 10, 255) is at distance 60 and so nearer than (10, 10, 10, 234) at 63.
int colour_distance(const pixel &a, const pixel &b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + 3 * std::abs(a.a - b.a);
}

// Ties go to the later entry: with 10 and 20 in the palette, 15 becomes 20. An empty palette gives
// -1, which does not fit a channel, so add_image calls adjust only when the palette has entries.
int nearest_value(const std::vector<pixel> &palette, uint8_t value) {
    int best = -1, best_distance = 0;
    for (const pixel &entry : palette) {
        int distance = std::abs(entry.r - value);
        if (best < 0 || distance <= best_distance) {
            best = entry.r;
            best_distance = distance;
        }
    }
    return best;
}

// The formats whose palette is worked out channel by channel once it is full. A palette built for
// the "palette" format is worked out as for "text", since a palette of the first channel of 256
// colours describes no picture; a locked one is written as it was given.
bool channel_palette_for_text(const merge_options &opts) {
    return opts.format == FMT_TEXT || (opts.format == FMT_PALETTE && !ts.palette_locked);
}

// The palette work of one run: exact lookups through hash tables, so each pixel costs the same
// however large the palette is (only the -f search for a missing colour scans it).
class palette_builder {
  public:
    // A locked palette is already filled at this point and must be indexed before the first image
    // is looked up; an unlocked one has just been cleared by build_palette.
    explicit palette_builder(const merge_options &opts) : opts_(opts) {
        limit_ = opts.format == FMT_TEXT && opts.large_palettes ? MAX_PALETTE_SIZE : MAX_PNG_PALETTE_SIZE;
        index_existing();
    }
    bool add_image(tile_image &image);
    bool stopped() const { return stopped_; }

  private:
    bool text_like() const { return channel_palette_for_text(opts_); }
    void index_existing();
    bool present(const pixel &p) const;
    bool adjust(pixel &p) const;
    void add(const pixel &p);
    void switch_to_channels();

    const merge_options &opts_;
    size_t limit_;
    // Set when the colours overflow the limit and the output has no use for a channel palette;
    // from then on no more colours are collected.
    bool stopped_ = false;
    // Which index is valid depends on ts.palettechannels: colours_ while it is 4, channels_ once
    // it is 1.
    std::unordered_map<uint32_t, size_t> colours_;
    std::array<bool, 256> channels_{};
};

void palette_builder::index_existing() {
    colours_.clear();
    channels_.fill(false);
    for (size_t i = 0; i < ts.palette.size(); i++) {
        colours_.emplace(pixel_key(ts.palette[i]), i);
        channels_[ts.palette[i].r] = true;
    }
}

// With a one-channel palette a pixel is spelled as four separate values, so all four must be
// available, alpha included.
bool palette_builder::present(const pixel &p) const {
    if (ts.palettechannels == 1)
        return channels_[p.r] && channels_[p.g] && channels_[p.b] && channels_[p.a];
    return colours_.count(pixel_key(p)) != 0;
}

// Moves p to the closest thing the palette can express. False leaves p untouched, and add_image
// then reports the pixel as missing.
bool palette_builder::adjust(pixel &p) const {
    if (ts.palettechannels == 1) {
        pixel q = {uint8_t(nearest_value(ts.palette, p.r)), uint8_t(nearest_value(ts.palette, p.g)),
                   uint8_t(nearest_value(ts.palette, p.b)), uint8_t(nearest_value(ts.palette, p.a))};
        // canonical_pixel may change channel values after they were matched, so the result has to
        // be looked up again before it is accepted.
        q = canonical_pixel(q);
        if (!present(q))
            return false;
        p = q;
        return true;
    }
    size_t best = 0;
    int best_distance = -1;
    for (size_t i = 0; i < ts.palette.size(); i++) {
        int distance = colour_distance(p, ts.palette[i]);
        if (best_distance < 0 || distance <= best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    p = ts.palette[best];
    return true;
}

// In channel form one pixel can add up to four entries, or none: (255, 0, 0, 255) adds 255 and 0
// if neither is there yet. There can be at most 256 such entries, so this form needs no limit
// check.
void palette_builder::add(const pixel &p) {
    if (ts.palettechannels == 4) {
        colours_.emplace(pixel_key(p), ts.palette.size());
        ts.palette.push_back(p);
        return;
    }
    for (uint8_t value : {p.r, p.g, p.b, p.a})
        if (!channels_[value]) {
            channels_[value] = true;
            ts.palette.push_back({value, 0, 0, 0});
        }
}

// Rebuilds the full palette of whole colours as a list of the distinct channel values used in
// them, so images handled earlier can still be expressed. For other formats it just records the
// overflow and leaves the entries as they are.
void palette_builder::switch_to_channels() {
    ts.palettechannels = 1;
    if (!text_like()) {
        stopped_ = true;
        return;
    }
    std::vector<pixel> colours;
    colours.swap(ts.palette);
    channels_.fill(false);
    for (const pixel &c : colours)
        for (uint8_t value : {c.r, c.g, c.b, c.a})
            if (!channels_[value]) {
                channels_[value] = true;
                ts.palette.push_back({value, 0, 0, 0});
            }
}

// Makes each pixel expressible in the palette, by adjusting the pixel or extending the palette.
// Returns false only for a pixel that a locked palette lacks; running out of room is not a
// failure.
bool palette_builder::add_image(tile_image &image) {
    if (ts.palettechannels == 1 && !text_like())
        return true;
    // Adjusting towards the palette only means something when the palette was given.
    bool adjust_colours = opts_.adjust_colours && ts.palette_locked;
    for (pixel &p : image) {
        if (stopped_)
            return true;
        for (;;) {
            if (present(p))
                break;
            if (adjust_colours && !ts.palette.empty() && adjust(p))
                break;
            if (ts.palette_locked) {
                fprintf(stderr, "Error: pixel (%d, %d, %d, %d) not in palette\n", p.r, p.g, p.b, p.a);
                return false;
            }
            if (ts.palettechannels == 4 && ts.palette.size() >= limit_) {
                switch_to_channels();
                if (stopped_)
                    return true;
                // The pixel is tested again because the channel values gathered from the old
                // colours may already cover it.
                continue;
            }
            add(p);
            break;
        }
    }
    return true;
}

} // namespace

bool compare_pixels_alpha_then_rgb(const pixel &a, const pixel &b) {
    if (a.a != b.a)
        return a.a < b.a;
    return a.r + a.g + a.b < b.r + b.g + b.b;
}

bool compare_pixels_red(const pixel &a, const pixel &b) {
    return a.r < b.r;
}

bool apply_image_lock() {
    if (!ts.image_locked)
        return true;
    std::unordered_map<tile_image, uint32_t, image_hash> locked;
    // Walking backwards lets the lowest index win when the locked image holds the same picture
    // twice: with copies at 2 and 5, 5 is stored first and then overwritten by 2.
    for (size_t i = ts.locked_images_seen.size(); i-- > 0;)
        locked[ts.locked_images_seen[i]] = uint32_t(i);
    for (tile &t : ts.tiles_seen) {
        if (t.tilenumber == -1)
            continue;
        if (t.image_index >= ts.images_seen.size())
            return image_index_error();
        auto found = locked.find(ts.images_seen[t.image_index]);
        if (found != locked.end()) {
            t.image_index = found->second;
            continue;
        }
        fprintf(stderr, "Warning: reference to tile '%s%s' deleted because it is not in the locked image\n",
                name_from_substitution(t.substitution), tile_name_wrapper(t.tilenumber));
        t.tilenumber = -1;
    }
    // The references now hold positions in the locked list, so that list has to become images_seen
    // before anything else uses them.
    ts.images_seen.swap(ts.locked_images_seen);
    ts.locked_images_seen.clear();
    ts.start_of_reference_image = 0;
    return true;
}

// Keeps the last reference for each pair of tile number and mask. Positions in tiles_seen stay
// fixed during the scan because superseded entries are only marked; the actual removal comes
// afterwards and preserves the order of the survivors.
void remove_duplicate_references(bool warn_missing_base_tiles) {
    std::unordered_map<std::pair<int, unsigned long long>, size_t, tile_key_hash> latest;
    std::vector<bool> has_base(TILENO_COUNT, false);
    for (size_t i = 0; i < ts.tiles_seen.size(); i++) {
        tile &t = ts.tiles_seen[i];
        if (t.tilenumber == -1)
            continue;
        auto [found, added] = latest.emplace(std::make_pair(t.tilenumber, t.substitution), i);
        if (!added) {
            ts.tiles_seen[found->second].tilenumber = -1;
            found->second = i;
        }
        if (t.substitution == 0 && t.tilenumber >= 0 && t.tilenumber < TILENO_COUNT)
            has_base[size_t(t.tilenumber)] = true;
    }
    auto kept = std::stable_partition(ts.tiles_seen.begin(), ts.tiles_seen.end(),
                                      [](const tile &t) { return t.tilenumber != -1; });
    ts.tiles_seen.erase(kept, ts.tiles_seen.end());
    // Both indexes hold positions in tiles_seen, which the removal has just shifted.
    ts.references_by_tile.clear();
    ts.base_reference.clear();
    if (!warn_missing_base_tiles)
        return;
    for (int t = 0; t < TILENO_COUNT; t++)
        if (!has_base[size_t(t)])
            fprintf(stderr, "Warning: missing base tile '%s'\n", tile_name_wrapper(t));
}

// Expects every image_index to be within images_seen, which process_merged_tileset checks
// beforehand, since the used flags are set without a range test.
bool build_palette(const merge_options &opts) {
    if (!ts.palette_locked) {
        ts.palette.clear();
        ts.palettechannels = 4;
    }
    std::vector<bool> used(ts.images_seen.size(), false);
    for (const tile &t : ts.tiles_seen)
        used[t.image_index] = true;
    // An unused image gives up its pixels but keeps its slot, so the indexes held by references
    // stay correct.
    bool keep_all = opts.keep_unused_images || ts.image_locked;
    palette_builder builder(opts);
    for (size_t i = 0; i < ts.images_seen.size(); i++) {
        tile_image &image = ts.images_seen[i];
        if (!used[i] && !keep_all)
            tile_image().swap(image);
        if (image.empty())
            continue;
        // Recolouring comes before add_image so that the replaced colour does not take up a
        // palette entry. The match ignores alpha.
        if (opts.edit_transparency)
            for (pixel &p : image)
                if (p.r == opts.transparent_r && p.g == opts.transparent_g && p.b == opts.transparent_b)
                    p = TRANSPARENT_PIXEL;
        // The loop goes on after the builder has stopped, because later images still need dropping
        // or recolouring.
        if (!builder.stopped() && !builder.add_image(image))
            return false;
    }
    return true;
}

// Stable sorting keeps colours with equal alpha and equal channel sums, such as (10, 0, 0, 255)
// and (0, 10, 0, 255), in their earlier order. A one-channel palette that is not for text keeps
// its order.
void sort_palette(const merge_options &opts) {
    if (ts.palettechannels == 4)
        std::stable_sort(ts.palette.begin(), ts.palette.end(), compare_pixels_alpha_then_rgb);
    else if (channel_palette_for_text(opts))
        std::stable_sort(ts.palette.begin(), ts.palette.end(), compare_pixels_red);
}

// The lock is applied before duplicates are removed, so if the latest reference to a tile is
// deleted for lack of a locked image, an earlier one can still survive.
bool process_merged_tileset(const merge_options &opts) {
    if (!apply_image_lock())
        return false;
    remove_duplicate_references(opts.warn_missing_base_tiles);
    if (!tileset_holds_images())
        return true;
    if (ts.tileset_width == 0 || ts.tileset_height == 0) {
        fprintf(stderr, "Error: cannot use images with a text-based tileset\n");
        return false;
    }
    for (const tile &t : ts.tiles_seen)
        if (t.image_index >= ts.images_seen.size())
            return image_index_error();
    if (!build_palette(opts))
        return false;
    sort_palette(opts);
    return true;
}
