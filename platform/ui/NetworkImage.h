#pragma once
// Pictures that arrive as downloaded bytes (PNG or JPEG): decoded with a cap on their size, drawn by a
// NetworkImage component that owns them, and freed with its node.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/render/RenderContext.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

// The largest picture a download may decode to; checked from the file's header before any decoding.
struct PictureCap {
    int max_width = 1024;
    int max_height = 1024;
};

// The pixel size a PNG or JPEG header declares; false with a reason for anything else or a broken header.
bool ReadPictureSize(std::span<const std::uint8_t> bytes, int* width, int* height, std::string* why);

// Decoded pixels (RGBA bytes, straight alpha), drawn through a pixel stream of their own.
class DecodedPicture {
public:
    // Decodes bytes, refusing a picture larger than cap before decoding it in full; nullptr with why.
    static std::unique_ptr<DecodedPicture> Decode(std::span<const std::uint8_t> bytes, const PictureCap& cap,
                                                  std::string* why);
    ~DecodedPicture();
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // What a renderer draws; the texture it makes of it goes with the picture.
    PixelImage Image() { return {pixels_.data(), width_, height_, &stream_, 1}; }

    // Decoded pictures alive, and textures renderers hold for pictures of pixels, across the process
    // (for leak checks).
    static long LivePictures();
    static long LiveTextures() { return PixelStream::LiveTextures(); }

private:
    DecodedPicture() = default;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    PixelStream stream_;
};

using PictureCallback = std::function<void(std::unique_ptr<DecodedPicture> picture, const std::string& why)>;
// Downloads a picture of at most max_bytes and decodes it within cap; done gets it, or nullptr and why,
// on the frame loop. The request can be cancelled through the HTTP client like any other.
HttpRequestId DownloadPicture(const std::string& url, const PictureCap& cap, std::size_t max_bytes,
                              PictureCallback done);

// Shows a decoded picture over its node's rectangle; draws nothing until it has one.
class NetworkImage : public Component, public Drawable, public RaycastTarget {
public:
    Color color;
    bool raycast_target = false;

    // Takes the picture; the one shown before is freed.
    void SetPicture(std::unique_ptr<DecodedPicture> picture);
    void Clear() { picture_.reset(); }
    const DecodedPicture* Picture() const { return picture_.get(); }

    void Draw(RenderContext& ctx, const Affine& world, float alpha) override;
    bool BlocksPointer() const override { return raycast_target; }

private:
    std::unique_ptr<DecodedPicture> picture_;
};

}  // namespace wobble
