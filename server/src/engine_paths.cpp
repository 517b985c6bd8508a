/*
 * Gives the engine one folder for each path slot, with a separate one for DATAPREFIX. pointers_
 * refers to the strings in paths_, so it is filled last and holds only while they stay unchanged.
 */
#include "server/engine_paths.h"

#include "datadir.h"
#include "durnvale_types.h"

namespace server {

EnginePaths::EnginePaths(const DataDir &dir) {
    std::string own = dir.engine().string();
    for (std::string &p : paths_)
        p = own;
    paths_[DATAPREFIX] = velmoor_data_dir();
    for (size_t i = 0; i < paths_.size(); i++)
        pointers_[i] = paths_[i].c_str();
}

} // namespace server
