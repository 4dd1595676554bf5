#pragma once
// The video window's built-in list: a selection of videos of the game on the public video service, each
// by its 11-character id, ordered by a number from largest to smallest (not shown).
#include <string>
#include <vector>

namespace wobble {

struct VideoData {
    std::string id;
    std::string value;
    // The video's watch page.
    std::string GetLink() const;
    // Its medium-quality thumbnail.
    std::string GetThumbnail() const;
};

class YoutubeManager {
public:
    static YoutubeManager& GetInstance();
    // The 41 built-in videos.
    static const std::vector<VideoData> BEST_VIDEO;
    const std::vector<VideoData>& GetData() const { return BEST_VIDEO; }

    // The video service's pages (a build setting) and its image host (a build setting; empty: the game's
    // own web service, which serves the thumbnails on the desktop).
    static std::string VideoHost();
    static std::string ThumbnailHost();

private:
    YoutubeManager() = default;
};

}  // namespace wobble
