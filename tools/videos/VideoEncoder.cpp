/*
 * Converts RGBA pictures to YUV 4:2:0, compresses them and muxes the packets into an MP4. Open
 * must succeed before Add, and Finish comes last, because the other two use the state Open builds
 * without checking it. Add and Finish both go through Send, which empties the encoder after each
 * input.
 */
#include "tools/videos/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace wobble::videos {

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

// Owns the FFmpeg objects, except that the stream belongs to the format context and goes with it.
// Pointers stay null until Open reaches them, so the destructor can also clean up after an Open
// that stopped halfway.
struct VideoEncoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0;
    // Counts in ticks of 1/fps: at 30 fps, frame 30 is shown at one second.
    std::int64_t next_pts = 0;
    bool header = false;
    ~Impl() {
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            // The file handle hangs off the format context, so it has to be closed before the
            // context is freed.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // Sends a frame (nullptr: the end) and writes every packet that comes out.
    bool Send(AVFrame* f, std::string* error) {
        int rc = avcodec_send_frame(codec, f);
        if (rc < 0) return *error = "encode: " + AvError(rc), false;
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame, EOF that it is fully drained; both are
            // normal ends.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return *error = "encode: " + AvError(rc), false;
            // The muxer may choose a finer clock than the encoder's. With a stream clock of
            // 1/15360, frame 1 at 30 fps gets timestamp 512.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves it blank, so the same packet can
            // be used again without an unref.
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return *error = "write: " + AvError(rc), false;
        }
    }
};

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Open(const std::string& path, int width, int height, int fps, std::string* error) {
    impl_ = std::make_unique<Impl>();
    Impl& im = *impl_;
    im.width = width;
    im.height = height;
    int rc = avformat_alloc_output_context2(&im.format, nullptr, "mp4", path.c_str());
    if (rc < 0 || !im.format) return *error = "no mp4 muxer: " + AvError(rc), false;
    // MPEG-4 Visual is FFmpeg's own encoder, so every FFmpeg build can make (and play) these files.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return *error = "no MPEG-4 encoder", false;
    im.stream = avformat_new_stream(im.format, nullptr);
    im.codec = avcodec_alloc_context3(codec);
    if (!im.stream || !im.codec) return *error = "out of memory", false;
    im.codec->width = width;
    im.codec->height = height;
    im.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    im.codec->time_base = AVRational{1, fps};
    im.codec->framerate = AVRational{fps, 1};
    // At most one second between keyframes.
    im.codec->gop_size = fps;
    im.codec->max_b_frames = 0;
    im.codec->thread_count = 1;  // the same bytes on every machine
    // A fixed quantiser: small files, no blocky art.
    im.codec->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    im.codec->global_quality = FF_QP2LAMBDA * 3;
    // Such containers keep the codec headers once, outside the packets. The encoder reads this
    // flag when it opens, so it must be set before avcodec_open2.
    if (im.format->oformat->flags & AVFMT_GLOBALHEADER) im.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(im.codec, codec, nullptr)) < 0)
        return *error = "open encoder: " + AvError(rc), false;
    // Copied after opening, since opening is what fills in the codec's header data.
    if ((rc = avcodec_parameters_from_context(im.stream->codecpar, im.codec)) < 0)
        return *error = "codec parameters: " + AvError(rc), false;
    im.stream->time_base = im.codec->time_base;
    im.stream->avg_frame_rate = im.codec->framerate;
    im.format->flags |= AVFMT_FLAG_BITEXACT;
    if ((rc = avio_open(&im.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return *error = "cannot write " + path + ": " + AvError(rc), false;
    if ((rc = avformat_write_header(im.format, nullptr)) < 0) return *error = "header: " + AvError(rc), false;
    im.header = true;
    im.frame = av_frame_alloc();
    im.packet = av_packet_alloc();
    if (!im.frame || !im.packet) return *error = "out of memory", false;
    im.frame->format = AV_PIX_FMT_YUV420P;
    im.frame->width = width;
    im.frame->height = height;
    if ((rc = av_frame_get_buffer(im.frame, 0)) < 0) return *error = "frame: " + AvError(rc), false;
    // The size stays the same and only the pixel format changes. Chroma is stored at half width
    // and height, hence the even dimensions.
    im.convert = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!im.convert) return *error = "no pixel conversion", false;
    return true;
}

bool VideoEncoder::Add(const std::uint8_t* rgba, std::string* error) {
    Impl& im = *impl_;
    // The encoder may still hold the previous picture's buffer; this gives the frame a fresh one
    // in that case, so the conversion does not overwrite it.
    if (av_frame_make_writable(im.frame) < 0) return *error = "frame not writable", false;
    const std::uint8_t* planes[1] = {rgba};
    // Input rows are tightly packed: 256 pixels make a stride of 1024 bytes.
    const int strides[1] = {im.width * 4};
    sws_scale(im.convert, planes, strides, 0, im.height, im.frame->data, im.frame->linesize);
    im.frame->pts = im.next_pts++;
    return im.Send(im.frame, error);
}

// Once the null frame is sent the encoder takes no more pictures, so Add must not follow. The file
// handle itself stays open until the Impl is destroyed.
bool VideoEncoder::Finish(std::string* error) {
    Impl& im = *impl_;
    if (!im.Send(nullptr, error)) return false;
    const int rc = av_write_trailer(im.format);
    if (rc < 0) return *error = "trailer: " + AvError(rc), false;
    return true;
}

}  // namespace wobble::videos
