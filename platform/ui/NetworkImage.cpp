/*
 * Turns downloaded PNG or JPEG bytes into RGBA pixels and draws them. DownloadPicture passes the
 * response body to DecodedPicture::Decode, which reads the size from the header, holds it against
 * the cap and only then lets SDL_image decode. The finished picture moves by unique_ptr to the
 * callback, and NetworkImage takes ownership of one through SetPicture. Failures come back as
 * false or nullptr with a reason in why, which may be null.
 */
#include "platform/ui/NetworkImage.h"

#include "platform/Services.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>

namespace wobble {

namespace {

// Raised once Decode has filled a picture and lowered by the destructor; atomic, so pictures made
// or freed on different threads do not lose a count.
std::atomic<long> live_pictures{0};

std::uint32_t Big16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
// Both formats store numbers high byte first, so the bytes 00 00 04 00 give 1024 on any machine.
std::uint32_t Big32(const std::uint8_t* p) {
    return (Big16(p) << 16) | Big16(p + 2);
}

bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

bool ReadPngSize(std::span<const std::uint8_t> b, int* w, int* h, std::string* why) {
    // Signature, then the IHDR chunk: length, type, width, height.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return Fail(why, "PNG without a header");
    const std::uint32_t width = Big32(b.data() + 16), height = Big32(b.data() + 20);
    // The upper limit keeps the casts to int below from turning negative, which would slip under
    // the cap in Decode.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return Fail(why, "PNG with an impossible size");
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    return true;
}

// Walks from segment to segment until a frame header gives the size. Each marker is 0xFF and a
// type byte, usually followed by a two-byte length.
bool ReadJpegSize(std::span<const std::uint8_t> b, int* w, int* h, std::string* why) {
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return Fail(why, "JPEG with a broken marker");
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // Restart markers and TEM stand alone, so reading a length after them would take unrelated
        // bytes for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // image data before any frame header
        const std::uint32_t length = Big16(b.data() + at + 2);
        if (length < 2) return Fail(why, "JPEG with a broken segment");
        // C4, C8 and CC lie in the frame range but are not frame headers: Huffman tables, a
        // reserved marker and arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The size ends 9 bytes after the marker starts: marker 2, length 2, precision 1,
            // height 2, width 2.
            if (length < 7 || at + 2 + 7 > b.size()) return Fail(why, "JPEG with a short frame header");
            const std::uint32_t height = Big16(b.data() + at + 5), width = Big16(b.data() + at + 7);
            if (width == 0 || height == 0) return Fail(why, "JPEG with an impossible size");
            *w = static_cast<int>(width);
            *h = static_cast<int>(height);
            return true;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return Fail(why, "JPEG without a frame header");
}

}  // namespace

bool ReadPictureSize(std::span<const std::uint8_t> bytes, int* width, int* height, std::string* why) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0)
        return ReadPngSize(bytes, width, height, why);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ReadJpegSize(bytes, width, height, why);
    return Fail(why, "neither a PNG nor a JPEG");
}

std::unique_ptr<DecodedPicture> DecodedPicture::Decode(std::span<const std::uint8_t> bytes,
                                                       const PictureCap& cap, std::string* why) {
    int w = 0, h = 0;
    if (!ReadPictureSize(bytes, &w, &h, why)) return nullptr;
    if (w > cap.max_width || h > cap.max_height) {
        if (why)
            *why = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " is over the cap of " +
                   std::to_string(cap.max_width) + " x " + std::to_string(cap.max_height);
        return nullptr;
    }
    // The stream reads straight from bytes, so they must stay alive until decoding ends; the 1
    // makes IMG_Load_RW close the stream, even on failure.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        if (why) *why = std::string("cannot decode the picture: ") + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // The header is what the cap was checked against; a decoder that disagrees is not trusted.
    if (!rgba || rgba->w != w || rgba->h != h) {
        if (rgba) SDL_FreeSurface(rgba);
        if (why) *why = "the decoded picture does not match its header";
        return nullptr;
    }
    std::unique_ptr<DecodedPicture> picture(new DecodedPicture());
    picture->width_ = w;
    picture->height_ = h;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    picture->pixels_.resize(row_bytes * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may include padding, while pixels_ is packed at
    // width * 4 bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(
            picture->pixels_.data() + static_cast<std::size_t>(y) * row_bytes,
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            row_bytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    ++live_pictures;
    return picture;
}

DecodedPicture::~DecodedPicture() {
    --live_pictures;
}

long DecodedPicture::LivePictures() {
    return live_pictures.load();
}

HttpRequestId DownloadPicture(const std::string& url, const PictureCap& cap, std::size_t max_bytes,
                              PictureCallback done) {
    HttpRequest request;
    request.url = url;
    request.max_body_bytes = max_bytes;
    return Services::Http().Get(request, [cap, done = std::move(done)](const HttpResponse& response) {
        // A successful decode leaves this starting text in place, so done has to tell success by
        // the picture pointer and not by why.
        std::string why = response.error.empty() ? "no picture" : response.error;
        std::unique_ptr<DecodedPicture> picture;
        if (response.ok) picture = DecodedPicture::Decode(response.Bytes(), cap, &why);
        done(std::move(picture), why);
    });
}

void NetworkImage::SetPicture(std::unique_ptr<DecodedPicture> picture) {
    picture_ = std::move(picture);
}

void NetworkImage::Draw(RenderContext& ctx, const Affine& world, float alpha) {
    Color tint = color;
    tint.a *= alpha;
    if (!picture_ || tint.a <= 0.001f) return;
    Node& n = *node();
    ctx.DrawPixels(picture_->Image(), world, n.RectMin(), n.size, {0, 0}, {1, 1}, tint);
}

}  // namespace wobble
