/*
 * Holds a package list and pictures in memory and serves them over three GET routes. Load reads
 * the list file, has Parse check it, then fills two maps from the promo and vi folders; an
 * unreadable list or a missing picture folder yields nullopt and a reason. MountPromotionRoutes
 * hands the finished object to its handlers as shared const data, so they read it without a lock.
 * A list request fills in the address the client used, while picture requests look up a map and
 * open no file.
 */
#include "service/PromotionRoutes.h"

#include <httplib.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace wobble::service {

namespace {

namespace fs = std::filesystem;

bool ReadFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

std::string BesideProgram(const char* name) {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for it here and set below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    const fs::path beside = fs::path(exe).parent_path() / name;
    std::error_code ec;
    return fs::exists(beside, ec) ? beside.string() : "";
}

// Letters, digits, '-' and '_' only: names from a request never reach the file system, but they stay plain.
bool PlainName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that itself holds the searched
    // text is not replaced again and the loop ends.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The request's Host header when it is a plain host[:port]; it goes into JSON strings, so nothing else may.
std::string SafeHost(const std::string& host) {
    // A missing header arrives as an empty string. "[::1]:8080" passes whole, while "a/b" falls
    // back because of the slash; the fallback carries no port.
    if (host.empty() || host.size() > 255) return "127.0.0.1";
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '[' &&
            c != ']')
            return "127.0.0.1";
    return host;
}

const char* ContentType(std::string_view name) {
    return name.ends_with(".png") ? "image/png" : "image/jpeg";
}

}  // namespace

std::optional<PromotionContent> PromotionContent::Parse(std::string_view list_json, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<PromotionContent> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const auto root = nlohmann::json::parse(list_json, nullptr, false);
    if (root.is_discarded() || !root.is_array()) return fail("the package list is not a JSON array");
    for (const auto& item : root) {
        if (!item.is_object()) return fail("the package list holds an entry that is not an object");
        for (const auto& [key, value] : item.items())
            if (!value.is_string()) return fail("package list member \"" + key + "\" is not a string");
    }
    PromotionContent content;
    // The list is kept as text so that ListFor can fill in the address without walking the JSON.
    // Nothing is escaped at that point, so base must hold no character that a JSON string would
    // need escaped.
    content.list_ = root.dump();
    return content;
}

std::optional<PromotionContent> PromotionContent::Load(const std::string& list_path,
                                                       const std::string& pictures_dir, std::string* why) {
    std::string text;
    if (!ReadFile(list_path, &text)) {
        if (why) *why = "cannot read " + list_path;
        return std::nullopt;
    }
    auto content = Parse(text, why);
    if (!content || pictures_dir.empty()) return content;
    std::error_code ec;
    if (!fs::is_directory(pictures_dir, ec)) {
        if (why) *why = "no picture folder " + pictures_dir;
        return std::nullopt;
    }
    for (const char* folder : {"promo", "vi"}) {
        const fs::path dir = fs::path(pictures_dir) / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            const std::string stem = entry.path().stem().string();
            const bool promo = folder == std::string_view("promo");
            // The extension is compared with case, so "a.JPG" is skipped, and a .png counts in
            // promo only.
            if (!entry.is_regular_file() || !PlainName(stem) || (ext != ".jpg" && !(promo && ext == ".png")))
                continue;
            std::string bytes;
            if (!ReadFile(entry.path(), &bytes)) continue;
            // Promotion pictures are keyed with their extension and thumbnails without it, as the
            // routes ask for "a.png" but for a bare id.
            if (promo)
                content->pictures_[name] = std::move(bytes);
            else
                content->thumbnails_[stem] = std::move(bytes);
        }
    }
    return content;
}

std::string PromotionContent::DefaultListPath() {
    return BesideProgram("packages.json");
}
std::string PromotionContent::DefaultPicturesDir() {
    return BesideProgram("pictures");
}

std::string PromotionContent::ListFor(std::string_view base) const {
    // A default-made object has no list text, and an empty body would not be JSON.
    std::string out = list_.empty() ? "[]" : list_;
    ReplaceAll(out, "{base}", base);
    return out;
}

const std::string* PromotionContent::Picture(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

const std::string* PromotionContent::Thumbnail(std::string_view id) const {
    if (thumbnails_.empty()) return nullptr;
    if (auto it = thumbnails_.find(id); it != thumbnails_.end()) return &it->second;
    // FNV-1a: the same id always gets the same picture.
    std::uint32_t hash = 2166136261u;
    // The cast keeps bytes above 127 from turning negative, and the unsigned product wraps at 32
    // bits as the hash needs.
    for (char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    auto it = thumbnails_.begin();
    // The map is sorted by name, so the pick stays the same while the set of thumbnails does. A
    // hash ending in 7 over 5 thumbnails leaves 2, the third name.
    std::advance(it, hash % thumbnails_.size());
    return &it->second;
}

void MountPromotionRoutes(httplib::Server& server, std::shared_ptr<const PromotionContent> content,
                          std::string scheme) {
    // The handlers use content unchecked, so null becomes an empty object; each lambda holds its
    // own share, which keeps the object alive as long as the route.
    if (!content) content = std::make_shared<const PromotionContent>();
    server.Get(R"(/server/getpackagelist\.php)",
               [content, scheme](const httplib::Request& request, httplib::Response& response) {
                   const std::string host = SafeHost(request.get_header_value("Host"));
                   response.set_header("Cache-Control", "no-store");
                   response.set_content(content->ListFor(scheme + "://" + host), "application/json");
               });
    server.Get(R"(/promo/([A-Za-z0-9_-]{1,64}\.(png|jpg)))",
               [content](const httplib::Request& request, httplib::Response& response) {
                   const std::string name = request.matches[1];
                   if (const std::string* bytes = content->Picture(name))
                       response.set_content(*bytes, ContentType(name));
                   else
                       response.status = 404;
               });
    // An id has exactly eleven characters here, so a thumbnail whose name has another length is
    // served only when the hash picks it.
    server.Get(R"(/vi/([A-Za-z0-9_-]{11})/mqdefault\.jpg)",
               [content](const httplib::Request& request, httplib::Response& response) {
                   if (const std::string* bytes = content->Thumbnail(std::string(request.matches[1])))
                       response.set_content(*bytes, "image/jpeg");
                   else
                       response.status = 404;
               });
}

}  // namespace wobble::service
