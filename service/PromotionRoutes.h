#pragma once
// What wobble-service serves for the game's cross promotion and video window: the list of promoted apps
// (a JSON data file), the promotion pictures and the video thumbnails, all read once at start.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace wobble::service {

class PromotionContent {
public:
    // Reads the package list (a JSON array of objects whose members are strings) and every picture under
    // pictures_dir: promo/<name>.png|.jpg and vi/<name>.jpg. An unreadable list or a picture folder
    // that is missing is refused with why; an empty pictures_dir serves no pictures.
    static std::optional<PromotionContent> Load(const std::string& list_path, const std::string& pictures_dir,
                                                std::string* why);
    // Parses the list alone (no pictures).
    static std::optional<PromotionContent> Parse(std::string_view list_json, std::string* why);
    // The files that ship beside the program (packages.json, pictures/), or "" when missing.
    static std::string DefaultListPath();
    static std::string DefaultPicturesDir();

    // The list as served: "{base}" in any string becomes base (the service's own address).
    std::string ListFor(std::string_view base) const;
    // A promotion picture by file name, or nullptr.
    const std::string* Picture(std::string_view name) const;
    // The thumbnail of a video id: its own vi/<id>.jpg, else one of the thumbnails picked by the id, so
    // every video of the game's list has a picture; nullptr when there are none.
    const std::string* Thumbnail(std::string_view id) const;

    std::size_t PictureCount() const { return pictures_.size(); }
    std::size_t ThumbnailCount() const { return thumbnails_.size(); }

private:
    std::string list_;
    std::map<std::string, std::string, std::less<>> pictures_;
    std::map<std::string, std::string, std::less<>> thumbnails_;  // by name without ".jpg"
};

// Adds GET /server/getpackagelist.php (the "dummy" query value only defeats caches), GET /promo/<file> and
// GET /vi/<id>/mqdefault.jpg. Without content the list is empty and there are no pictures.
// scheme is what the list's "{base}" addresses use ("http" or "https").
void MountPromotionRoutes(httplib::Server& server, std::shared_ptr<const PromotionContent> content,
                          std::string scheme = "http");

}  // namespace wobble::service
