#pragma once
// A phone's package files, through SDL's file layer: a path that is not absolute names a file
// of the package (on a phone, one of the app's assets; elsewhere, a file under the current
// folder), read with SDL_RWops and bounded as every asset is. An absolute path is a real file
// system's, read as a regular file only.

#include <memory>

#include "engine/asset_file.h"

namespace eng {

std::unique_ptr<AssetFiles> make_package_files();

}  // namespace eng
