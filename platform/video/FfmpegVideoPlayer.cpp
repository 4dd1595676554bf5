/*
 * Decodes a video file on a worker thread and hands its frames to the frame loop through one small
 * queue. Prepare starts the worker, which opens the file with Decoder and then fills queue_; Play
 * and Advance take from it what the play time has reached. Pixel buffers go round from queue_ to
 * shown_ to spare_ and back to the worker. One mutex guards the shared state, and changed_ signals
 * both ways: a frame arrived, or room was made. Stop joins the worker, so it runs before each new
 * Prepare and before destruction.
 */
#include "platform/video/FfmpegVideoPlayer.h"

#include <chrono>
#include <mutex>

#include "platform/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace wobble {

namespace {

// Static inside the function so that it exists at its first use, even when a static initializer
// elsewhere installs a factory.
std::function<std::unique_ptr<VideoPlayer>()>& Factory() {
    static std::function<std::unique_ptr<VideoPlayer>()> factory;
    return factory;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Everything one open file holds; freed in one place however far opening got.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double time_base = 0;
    double start_sec = 0;
    double frame_sec = 1.0 / 30;
    // FFmpeg's free functions accept null here, so this also cleans up after an Open that returned
    // early with only some members set.
    ~Decoder() {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    // Opens the file's first video stream; "" or what went wrong.
    std::string Open(const std::string& path, int width, int height) {
        // FFmpeg's own chatter stays off stderr: what went wrong is logged here, once, in the game's words.
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) return "cannot open: " + AvError(rc);
        if ((rc = avformat_find_stream_info(format, nullptr)) < 0) return "no stream info: " + AvError(rc);
        const AVCodec* found = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &found, 0);
        if (stream < 0 || !found) return "no video stream";
        AVStream* s = format->streams[stream];
        codec = avcodec_alloc_context3(found);
        if (!codec) return "out of memory";
        if ((rc = avcodec_parameters_to_context(codec, s->codecpar)) < 0) return "bad codec parameters";
        codec->thread_count = 1;
        if ((rc = avcodec_open2(codec, found, nullptr)) < 0) return "cannot open the decoder: " + AvError(rc);
        if (codec->width <= 0 || codec->height <= 0) return "no picture size";
        scale = sws_getContext(codec->width, codec->height, codec->pix_fmt, width, height, AV_PIX_FMT_RGBA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) return "cannot convert its pixels";
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return "out of memory";
        time_base = av_q2d(s->time_base);
        // Some streams start at a timestamp above zero; Decode subtracts this so that play time 0
        // meets the first frame.
        start_sec = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time * time_base;
        const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        // The inverse of the rate is the length of one frame: 25/1 gives 0.04 s. An unknown rate
        // keeps the default of 1/30.
        if (rate.num > 0 && rate.den > 0) frame_sec = av_q2d(av_inv_q(rate));
        return "";
    }
};

}  // namespace

std::unique_ptr<VideoPlayer> VideoPlayer::Create() {
    if (Factory()) return Factory()();
    return std::make_unique<FfmpegVideoPlayer>();
}

void VideoPlayer::SetFactory(std::function<std::unique_ptr<VideoPlayer>()> factory) {
    Factory() = std::move(factory);
}

FfmpegVideoPlayer::~FfmpegVideoPlayer() {
    Stop();
}

void FfmpegVideoPlayer::Prepare(const std::string& path, int width, int height) {
    // Joins a worker that is still there: assigning to a joinable std::thread would end the
    // program.
    Stop();
    path_ = path;
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    {
        std::lock_guard lock(mutex_);
        quit_ = opened_ = failed_ = ended_ = false;
    }
    // The worker gets its own copies, so path_, width_ and height_ stay with the frame loop and
    // need no lock.
    worker_ = std::thread(&FfmpegVideoPlayer::Decode, this, path_, width_, height_);
}

bool FfmpegVideoPlayer::IsPrepared() const {
    std::lock_guard lock(mutex_);
    // shown_ counts too, because Play may already have taken the only queued frame.
    return opened_ && (!queue_.empty() || !shown_.empty());
}

bool FfmpegVideoPlayer::HasFailed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void FfmpegVideoPlayer::SetLooping(bool loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

void FfmpegVideoPlayer::Play() {
    if (!worker_.joinable()) return;
    playing_ = true;
    PickFrame();
}

void FfmpegVideoPlayer::Stop() {
    playing_ = false;
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so the worker cannot test quit_ just before this and then sleep
            // through the notify.
            quit_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    queue_.clear();
    spare_.clear();
    spare_.shrink_to_fit();
    shown_.clear();
    shown_.shrink_to_fit();
    time_sec_ = 0;
    frames_shown_ = 0;
    // Moves on instead of going back to 0, so that a serial from before Stop does not return with
    // different pixels.
    ++serial_;
}

void FfmpegVideoPlayer::Advance(double dt_sec) {
    if (!playing_) return;
    time_sec_ += std::max(0.0, dt_sec);
    PickFrame();
}

// The pixel pointer holds only until the next Play, Advance or Stop: picking a frame passes the
// old buffer back to the worker, which overwrites it.
VideoFrame FfmpegVideoPlayer::CurrentFrame() const {
    if (shown_.empty()) return {};
    return {shown_.data(), width_, height_, serial_};
}

void FfmpegVideoPlayer::PickFrame() {
    std::unique_lock lock(mutex_);
    // Fixed before the loop, so that wake-ups bringing frames that are already due do not extend
    // the wait.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMaxWait_sec);
    for (;;) {
        bool took = false;
        // Takes all due frames and keeps the last. With frames at 0, 0.04, 0.08 and 0.12 and a
        // play time of 0.1, it passes through three, shows 0.08 and leaves 0.12 queued; the serial
        // and the count go up once. The 1e-6 absorbs rounding in the summed time.
        while (!queue_.empty() && queue_.front().pts_sec <= time_sec_ + 1e-6) {
            if (!shown_.empty()) spare_.push_back(std::move(shown_));
            shown_ = std::move(queue_.front().rgba);
            queue_.pop_front();
            took = true;
        }
        if (took) {
            ++serial_;
            ++frames_shown_;
            changed_.notify_all();  // room in the queue
        }
        // Done once a later frame is queued (nothing more is due) or the decoder has nothing more to give.
        if (!queue_.empty() || failed_ || ended_ || quit_) return;
        if (changed_.wait_until(lock, give_up) == std::cv_status::timeout) {
            if (!warned_slow_)
                Log::Warn("video", path_ + ": the decoder fell behind; showing an older frame");
            warned_slow_ = true;
            return;
        }
    }
}

void FfmpegVideoPlayer::Decode(std::string path, int width, int height) {
    Decoder d;
    const std::string problem = d.Open(path, width, height);
    if (!problem.empty()) {
        Log::Error("video", path + ": " + problem + "; the slot stays empty");
        std::lock_guard lock(mutex_);
        failed_ = true;
        changed_.notify_all();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
    }
    // last_pts starts below 0 so that a first frame at 0 is not taken for a repeat and moved one
    // frame later.
    double loop_offset = 0, last_pts = -1;
    long frames = 0, total = 0;
    // Converts the decoded frame and queues it; false when the player is asked to quit.
    auto deliver = [&]() -> bool {
        const std::int64_t ts = d.frame->best_effort_timestamp;
        // Ticks become seconds from the start: 7200 at a time base of 1/90000 gives 0.08. If the
        // next frame says 0.08 again, it becomes 0.12 at 25 frames a second.
        double pts = ts == AV_NOPTS_VALUE ? last_pts + d.frame_sec : ts * d.time_base - d.start_sec;
        if (pts <= last_pts) pts = last_pts + d.frame_sec;  // keep the play order strictly rising
        last_pts = pts;
        ++frames;
        ++total;
        std::unique_lock lock(mutex_);
        // Holds decoding back while the queue is full, until PickFrame takes a frame or Stop asks
        // to quit.
        changed_.wait(lock, [&] { return quit_ || queue_.size() < kFramesAhead; });
        if (quit_) return false;
        std::vector<std::uint8_t> rgba;
        if (!spare_.empty()) {
            rgba = std::move(spare_.back());
            spare_.pop_back();
        }
        // Scaling runs unlocked so that it does not hold up the frame loop. Only this thread adds
        // to queue_, so the room found above is still there after locking again.
        lock.unlock();
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
        std::uint8_t* planes[1] = {rgba.data()};
        int strides[1] = {width * 4};
        sws_scale(d.scale, d.frame->data, d.frame->linesize, 0, d.codec->height, planes, strides);
        lock.lock();
        queue_.push_back({std::move(rgba), loop_offset + pts});
        changed_.notify_all();
        return true;
    };
    // Drains what the decoder has ready; false on quit or a decoding error.
    auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(d.codec, d.frame);
            // Both are normal ends: the decoder wants another packet, or it has given its last
            // frame after the null packet.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                Log::Error("video", path + ": cannot decode: " + AvError(rc));
                return false;
            }
            const bool go_on = deliver();
            av_frame_unref(d.frame);
            if (!go_on) return false;
        }
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (quit_) return;
        }
        const int rc = av_read_frame(d.format, d.packet);
        if (rc >= 0) {
            bool ok = true;
            if (d.packet->stream_index == d.stream) {
                const int sent = avcodec_send_packet(d.codec, d.packet);
                ok = (sent >= 0 || sent == AVERROR(EAGAIN)) && drain();
            }
            av_packet_unref(d.packet);
            if (ok) continue;
        } else {
            avcodec_send_packet(d.codec, nullptr);  // the end: let the decoder give its last frames
            if (drain()) {
                bool loop;
                {
                    std::lock_guard lock(mutex_);
                    loop = loop_ && !quit_;
                }
                // A pass that gave no frame is not repeated, since it would spin without ever
                // waiting for room in the queue.
                if (loop && frames > 0) {
                    // The next pass continues the time scale: 75 frames at 25 a second end at
                    // 2.96, so the second pass starts at 3.0.
                    loop_offset += last_pts + d.frame_sec;
                    last_pts = -1;
                    frames = 0;
                    // Takes the decoder out of the draining state the null packet put it in;
                    // otherwise it would refuse the new pass's packets.
                    avcodec_flush_buffers(d.codec);
                    if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) >= 0) continue;
                    Log::Error("video", path + ": cannot seek back to the start to loop");
                }
            }
        }
        // Reached on quit, at the end without looping, and after a decoding error or failed seek.
        // ended_ keeps PickFrame from waiting for more, while frames already queued still play.
        // total counts across loops, so a late error does not mark a video failed that has given
        // pictures.
        std::lock_guard lock(mutex_);
        if (total == 0 && !quit_) {
            Log::Error("video", path + ": no frame could be decoded; the slot stays empty");
            failed_ = true;
        }
        ended_ = true;
        changed_.notify_all();
        return;
    }
}

}  // namespace wobble
