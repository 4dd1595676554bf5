/*
 * Serves a fixed list of videos and turns an id into a watch link or a thumbnail address. The list
 * is compiled in, so nothing is fetched here to fill it. Both links are put together on demand:
 * the entry supplies the id, and the two host functions supply the front part from macros that a
 * build may define beforehand.
 */
#include "services/YoutubeManager.h"

#include "platform/Services.h"

#ifndef WOBBLE_VIDEO_URL
#define WOBBLE_VIDEO_URL "https://www.youtube.com"
#endif
#ifndef WOBBLE_THUMBNAIL_URL
#define WOBBLE_THUMBNAIL_URL ""
#endif

namespace wobble {

// Filled during static initialisation, so initialisers in other source files must not count on it
// being ready.
const std::vector<VideoData> YoutubeManager::BEST_VIDEO = {
    {"XynSjiX3GrE", "97830456"}, {"32LL4tM3zHZ", "95042783"}, {"ezAM6YVDwsW", "94215859"},
    {"0PS6FP_Rk88", "93736889"}, {"ItOhPCXsIrM", "91975289"}, {"XEewEaa-wG1", "87433478"},
    {"7gfdOiIUWoH", "82288326"}, {"D_UjF-DjAb5", "82186019"}, {"reGTZuApCOG", "80685152"},
    {"oON4qWU9k1y", "79130042"}, {"tRznedvF7jb", "78226498"}, {"LQenR4GgfTO", "77464204"},
    {"ry5Wz52hafc", "76010433"}, {"1vQRFnNQdyQ", "74089152"}, {"NvhBBV4qU9U", "71249674"},
    {"UMhvP8VWKg4", "60014435"}, {"zMDsJU4B5x2", "57716299"}, {"K8cSY2xTJju", "56576470"},
    {"B69YDbTnFD_", "46392864"}, {"92OsRgRPlet", "44939062"}, {"AC-70ReWphF", "43814398"},
    {"FIDDnwxNt1M", "42877299"}, {"sok0WM_UeWe", "41700125"}, {"3Lv7-55Lt9O", "36141454"},
    {"_mjS4m4yz1f", "35430989"}, {"8v_P9nNuCsE", "34684525"}, {"9jxBfzs7bGw", "32564710"},
    {"FKZWdMUkkXi", "31105016"}, {"5rG0twcltzi", "25520394"}, {"fndGlkJTQzs", "24731305"},
    {"d_9Dg0NeLfp", "24231676"}, {"YqFVUFdwKLw", "24044352"}, {"hC3s9uykF1U", "18841153"},
    {"WgpuR4BP5xj", "16186792"}, {"_MY_aGQVUCh", "14975568"}, {"ITgNlAMIefz", "10692642"},
    {"IWTp8MLBCD_", "8211554"},  {"GUQnIsV49-h", "6666629"},  {"rbcUxCFpidR", "6502751"},
    {"ThBg5v4bMCG", "3170905"},  {"IWJ_-Rmi8fZ", "2862528"}};

YoutubeManager& YoutubeManager::GetInstance() {
    static YoutubeManager instance;
    return instance;
}

std::string YoutubeManager::VideoHost() {
    return WOBBLE_VIDEO_URL;
}

std::string YoutubeManager::ThumbnailHost() {
    const std::string host = WOBBLE_THUMBNAIL_URL;
    // Settings are read at each call, so the fallback follows the service address in force then.
    return host.empty() ? Services::Settings().service_url : host;
}

std::string VideoData::GetLink() const {
    // The host needs no trailing slash, since the path brings its own.
    return YoutubeManager::VideoHost() + "/watch?v=" + id;
}

std::string VideoData::GetThumbnail() const {
    return YoutubeManager::ThumbnailHost() + "/vi/" + id + "/mqdefault.jpg";
}

}  // namespace wobble
