/*
 * Hands out stream ids and keeps a process-wide count of attached releases, which rises in Attach
 * and falls in Take.
 */
#include "platform/render/PixelStream.h"

#include <atomic>
#include <utility>

namespace wobble {

namespace {
std::atomic<std::uint64_t> next_id{0};
std::atomic<long> live_textures{0};
}  // namespace

PixelStream::PixelStream() : id_(++next_id) {}

PixelStream::~PixelStream() {
    if (auto release = Take()) release();
}

void PixelStream::Attach(std::function<void()> release) {
    if (auto old = Take()) old();
    release_ = std::move(release);
    if (release_) ++live_textures;
}

void PixelStream::Released() {
    Take();
}

std::function<void()> PixelStream::Take() {
    if (!release_) return nullptr;
    --live_textures;
    // Emptied before the caller runs it, so a release that itself calls Released finds nothing and
    // the count drops once.
    return std::exchange(release_, nullptr);
}

long PixelStream::LiveTextures() {
    return live_textures.load();
}

}  // namespace wobble
