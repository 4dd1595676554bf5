#pragma once
// Pictures rasterised ahead of time: the build runs the game's first frames once and keeps the rasters
// they made as raw pixel files, so a launch copies the splash's art instead of rasterising it. A file
// is named by a hash of the SVG text and the size asked for, so a changed picture simply misses; it holds
// the raster's own size (a picture keeps its proportions inside the size asked for) and its pixels.
#include <string>

struct SDL_Surface;

namespace wobble {

class RasterStore {
public:
    // Reads from read_dir (none when empty); writes every new raster into write_dir when it is not empty.
    RasterStore(std::string read_dir, std::string write_dir);

    // The raster of svg asked for at w x h (ARGB8888), or nullptr when there is none.
    SDL_Surface* Load(const std::string& svg, int w, int h) const;
    // Whether rasters made are kept (the build's run).
    bool Writing() const { return !write_dir_.empty(); }
    // Keeps the raster made from svg when asked for at w x h, when writing.
    void Save(const std::string& svg, int w, int h, const SDL_Surface* s) const;

private:
    std::string FileName(const std::string& svg, int w, int h) const;
    std::string read_dir_, write_dir_;
};

}  // namespace wobble
