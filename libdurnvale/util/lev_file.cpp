// The level file: header, maze and room level bodies, and writing it out.
#include "lev_build.h"
#include "lev_records.h"
#include "levelfile.h"
#include "safefile.h"

#include <cstdint>

namespace {

// Collects the file's bytes in memory. Numbers go out low byte first whatever the host's byte
// order, because each is taken apart by shifts instead of copied from memory: i16(0x1234) gives 34
// 12. Each write appends, so the order of calls is the file format.
class byte_writer {
  public:
    // Keeps the low eight bits, so -1 becomes ff and 256 becomes 00. Counts and coordinates both
    // pass through here, so a count must not exceed 255.
    void u8(int v) { bytes_ += static_cast<char>(static_cast<uint8_t>(v)); }
    // n must not be negative: the cast to size_t would turn it into a huge length.
    void zeros(int n) { bytes_.append(static_cast<size_t>(n), '\0'); }
    void i16(int v) {
        uint16_t u = static_cast<uint16_t>(v);
        u8(u & 0xff);
        u8(u >> 8);
    }
    // The wide argument lets string sizes and signed fields share one method; the low 32 bits are
    // kept, and -1 gives ff ff ff ff.
    void i32(int64_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            u8((u >> shift) & 0xff);
    }
    // Adds no length and no final NUL, so the length has to be written separately, ahead of the
    // text.
    void text(const std::string &s) { bytes_ += s; }
    void bytes(const std::vector<int8_t> &list) {
        for (int8_t v : list)
            u8(v);
    }
    // A list's count, then each entry through `entry`.
    template <typename T, typename F> void list(const std::vector<T> &items, F entry) {
        // The count takes one byte, which has room for the MAX_OF_TYPE limit of 127. An empty list
        // is the single byte 0.
        u8(static_cast<int>(items.size()));
        for (const T &item : items)
            entry(item);
    }
    // Moves the buffer out, so this has to be the last call on a writer.
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// Writes the header both level kinds start with. It also changes lc, so a second call would write
// two empty messages.
void write_common_data(byte_writer &w, int kind) {
    w.i32(LEVEL_INCARNATION);
    w.i32(LEVEL_FEATURE_SET);
    w.i32(LEVEL_ENTITY_COUNT);
    w.u8(kind);
    const lev_init &init = lc.init_lev;
    // The second byte is a literal zero that holds the place of init.padding; dropping it would
    // shift every later byte of the header.
    for (int8_t v :
         {init.init_present, int8_t{0}, init.fg, init.bg, init.smoothed, init.joined, init.lit, init.walled})
        w.u8(v);
    w.i32(lc.lev_flags);
    // MAX_MESSAGE, 255, is the largest length this single byte can hold.
    w.u8(static_cast<int>(lc.tmpmessage.size()));
    w.text(lc.tmpmessage);
    w.u8(static_cast<int>(lc.tmphallumsg.size()));
    w.text(lc.tmphallumsg);
    // Emptied once written, so that the next level of the same input doesn't inherit these
    // messages. init_lev and lev_flags keep their values here.
    lc.tmpmessage.clear();
    lc.tmphallumsg.clear();
}

// Each monster is a fixed block of 32 bytes, zero filler included, followed by its two texts. The
// name "jackal" with no appearance text gives lengths 6 and 0 and 38 bytes in all.
void write_monsters(byte_writer &w, const std::vector<monster_rec> &monsters) {
    w.list(monsters, [&](const monster_rec &m) {
        w.i32(static_cast<int64_t>(m.name.size()));
        w.zeros(4);
        w.i32(static_cast<int64_t>(m.appear_as.size()));
        w.zeros(4);
        w.i16(m.id);
        for (int8_t v : {m.align, m.x, m.y, m.chance, m.cls, m.appear, m.peaceful, m.asleep})
            w.u8(v);
        w.zeros(6);
        w.text(m.name);
        w.text(m.appear_as);
    });
}

// The fixed block is 24 bytes here, 4+4+4+2+2+6+2, and the name follows it.
void write_objects(byte_writer &w, const std::vector<object_rec> &objects) {
    w.list(objects, [&](const object_rec &o) {
        w.i32(static_cast<int64_t>(o.name.size()));
        w.zeros(4);
        w.i32(o.corpsenm);
        w.i16(o.id);
        w.i16(o.spe);
        for (int8_t v : {o.x, o.y, o.chance, o.cls, o.containment, o.curse_state})
            w.u8(v);
        w.zeros(2);
        w.text(o.name);
    });
}

// Also 24 bytes before the text: the zeros after x and y put the length at offset 8, and etype
// lands at offset 16.
void write_engravings(byte_writer &w, const std::vector<engraving_rec> &engravings) {
    w.list(engravings, [&](const engraving_rec &e) {
        w.u8(e.x);
        w.u8(e.y);
        w.zeros(6);
        w.i32(static_cast<int64_t>(e.engr.size()));
        w.zeros(4);
        w.u8(e.etype);
        w.zeros(7);
        w.text(e.engr);
    });
}

// Two filler bytes put the amount at offset 4 of an 8-byte entry.
void write_golds(byte_writer &w, const std::vector<gold_rec> &golds) {
    w.list(golds, [&](const gold_rec &g) {
        w.u8(g.x);
        w.u8(g.y);
        w.zeros(2);
        w.i32(g.amount);
    });
}

void write_stairs(byte_writer &w, const std::vector<stair_rec> &stairs) {
    w.list(stairs, [&](const stair_rec &s) {
        w.u8(s.x);
        w.u8(s.y);
        w.u8(s.up);
    });
}

void write_altars(byte_writer &w, const std::vector<altar_rec> &altars) {
    w.list(altars, [&](const altar_rec &a) {
        for (int8_t v : {a.x, a.y, a.align, a.shrine})
            w.u8(v);
    });
}

void write_spots(byte_writer &w, const std::vector<spot_rec> &spots) {
    w.list(spots, [&](const spot_rec &s) {
        w.u8(s.x);
        w.u8(s.y);
    });
}

void write_traps(byte_writer &w, const std::vector<trap_rec> &traps) {
    w.list(traps, [&](const trap_rec &t) {
        for (int8_t v : {t.x, t.y, t.chance, t.type})
            w.u8(v);
    });
}

void write_areas(byte_writer &w, const std::vector<digpos_rec> &areas) {
    w.list(areas, [&](const digpos_rec &d) {
        for (int8_t v : {d.x1, d.y1, d.x2, d.y2})
            w.u8(v);
    });
}

// Writes one map part. The order of the lists is fixed, and room_doors, sinks and pools have no
// place in this layout.
void write_part(byte_writer &w, const mazepart &part) {
    w.u8(part.halign);
    w.u8(part.valign);
    w.u8(part.xsize);
    w.u8(part.ysize);
    // The cells are left out when an initial map is present and the block is at most 1 by 1.
    // Otherwise the rows follow without separators, so part.map must hold ysize rows of xsize
    // cells to agree with the sizes just written.
    if (!(lc.init_lev.init_present && part.xsize <= 1 && part.ysize <= 1))
        for (const std::vector<int8_t> &row : part.map)
            w.bytes(row);
    const placed_lists &l = part.lists;
    // An entry is 24 bytes, the eight area coordinates first, and then the name.
    w.list(l.lev_regions, [&](const lev_region_rec &r) {
        for (const digpos_rec &a : {r.inarea, r.delarea})
            for (int8_t v : {a.x1, a.y1, a.x2, a.y2})
                w.u8(v);
        w.u8(r.in_islev);
        w.u8(r.del_islev);
        w.u8(r.rtype);
        w.u8(0);
        w.zeros(4);
        w.i32(static_cast<int64_t>(r.rname.size()));
        w.zeros(4);
        w.text(r.rname);
    });
    w.u8(static_cast<int>(part.robjects.size()));
    w.bytes(part.robjects);
    // One count serves both coordinate lists, so they must be equally long. All x values come
    // before all y values: (3,4) and (5,6) are written as 2, 3, 5, 4, 6.
    w.u8(static_cast<int>(part.rloc_x.size()));
    w.bytes(part.rloc_x);
    w.bytes(part.rloc_y);
    w.u8(static_cast<int>(part.rmonst.size()));
    w.bytes(part.rmonst);
    w.list(l.regions, [&](const region_rec &r) {
        for (int8_t v : {r.x1, r.y1, r.x2, r.y2, r.rtype, r.rlit, r.rirreg})
            w.u8(v);
    });
    w.list(l.doors, [&](const door_rec &d) {
        for (int8_t v : {d.x, d.y, d.mask})
            w.u8(v);
    });
    w.list(l.drawbridges, [&](const drawbridge_rec &d) {
        for (int8_t v : {d.x, d.y, d.dir, d.db_open})
            w.u8(v);
    });
    w.list(l.walks, [&](const walk_rec &m) {
        for (int8_t v : {m.x, m.y, m.dir})
            w.u8(v);
    });
    write_areas(w, l.nondig);
    write_areas(w, l.nonpass);
    write_stairs(w, l.ladders);
    write_stairs(w, l.stairs);
    write_altars(w, l.altars);
    write_spots(w, l.fountains);
    write_traps(w, l.traps);
    write_monsters(w, l.monsters);
    write_objects(w, l.objects);
    write_golds(w, l.golds);
    write_engravings(w, l.engravings);
}

// The length is 16 bits wide. A missing text and an empty one both come out as length 0, so the
// file doesn't tell them apart.
void write_room_text(byte_writer &w, const std::optional<std::string> &text) {
    w.i16(text ? static_cast<int>(text->size()) : 0);
    if (text)
        w.text(*text);
}

// Rooms carry sinks, pools and wall-relative doors, unlike map parts; regions, walks and the other
// map lists are not written for them.
void write_room(byte_writer &w, const room_rec &room) {
    write_room_text(w, room.name);
    write_room_text(w, room.parent);
    for (int8_t v : {room.x, room.y, room.w, room.h, room.xalign, room.yalign, room.rtype, room.chance,
                     room.rlit, room.filled})
        w.u8(v);
    const placed_lists &l = room.lists;
    w.list(l.room_doors, [&](const room_door_rec &d) {
        for (int8_t v : {d.wall, d.pos, d.secret, d.mask})
            w.u8(v);
    });
    write_stairs(w, l.stairs);
    write_altars(w, l.altars);
    write_spots(w, l.fountains);
    write_spots(w, l.sinks);
    write_spots(w, l.pools);
    write_traps(w, l.traps);
    write_monsters(w, l.monsters);
    write_objects(w, l.objects);
    write_golds(w, l.golds);
    write_engravings(w, l.engravings);
}

// A new level file gets exactly 0660 whatever the umask; one that exists keeps its mode. The
// file is replaced whole, so a failed write leaves the old level as it was. Like any compiler's
// output it is not synced: a whole description set makes thousands of files.
bool write_to_disk(const std::string &path, const std::string &bytes) {
    return write_file_atomically(path, bytes, new_file_exactly(0660), file_flush::none);
}

} // namespace

// Builds the whole file in memory and consumes part of lc on the way, so calling it twice for one
// level gives different bytes.
std::string level_file_bytes(bool room_level) {
    byte_writer w;
    write_common_data(w, room_level ? LEVEL_ROOMS : LEVEL_MAZE);
    if (room_level) {
        w.u8(static_cast<int>(lc.level_robjects.size()));
        w.bytes(lc.level_robjects);
        w.u8(static_cast<int>(lc.level_rmonst.size()));
        w.bytes(lc.level_rmonst);
        w.list(lc.rooms, [&](const room_rec &room) { write_room(w, room); });
        w.list(lc.corridors, [&](const corridor_rec &c) {
            for (int8_t v : {c.src.room, c.src.wall, c.src.door, c.dest.room, c.dest.wall, c.dest.door})
                w.u8(v);
        });
        // The register lists are released here, while lc.rooms and lc.corridors stay filled.
        lc.level_robjects.clear();
        lc.level_rmonst.clear();
    } else {
        w.u8(lc.filling);
        w.list(lc.parts, [&](const mazepart &part) { write_part(w, part); });
        lc.parts.clear();
    }
    return w.take();
}

// Returns false without printing anything when the bytes could not be delivered.
bool write_level_file(const std::string &name, bool room_level) {
    std::string path = lev_opts.outprefix;
    // Drops a single trailing space from the prefix and adds no separator: prefix "out/ " and name
    // "g" give "out/g.lev".
    if (!path.empty() && path.back() == ' ')
        path.pop_back();
    path += name;
    path += ".lev";
    // Runs before the write is tried, so lc has given up its messages and lists even if the write
    // then fails.
    std::string bytes = level_file_bytes(room_level);
    bool ok = lev_opts.sink ? lev_opts.sink(path, bytes) : write_to_disk(path, bytes);
    if (!ok)
        return false;
    fprintf(lev_out(), "Wrote '%s'.\n", path.c_str());
    return true;
}
