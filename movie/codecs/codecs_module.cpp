// The entry of the codecs module: the table of what it offers the program.

#include "movie/frame_encoder.h"

extern "C" {
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

class SwsScaler : public FrameScaler {
public:
  ~SwsScaler() override { sws_freeContext(context_); }
  bool scale(const unsigned char* source, long sourceStride, int width, int height, unsigned char* target,
             int targetWidth, int targetHeight) override {
    context_ = sws_getCachedContext(context_, width, height, AV_PIX_FMT_RGBA, targetWidth, targetHeight,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context_ == nullptr)
      return false;
    const uint8_t* sources[1] = {source};
    const int sourceStrides[1] = {static_cast<int>(sourceStride)};
    uint8_t* targets[1] = {target};
    const int targetStrides[1] = {targetWidth * 4};
    sws_scale(context_, sources, sourceStrides, 0, height, targets, targetStrides);
    return true;
  }

private:
  SwsContext* context_ = nullptr;
};

std::unique_ptr<FrameScaler> makeScaler() {
  return std::make_unique<SwsScaler>();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const MovieCodecs* tarnixMovieCodecs() {
  // FFmpeg's libraries report on standard error by default; what fails is reported in one line
  // of the writer's own, and their progress notes are no one's business.
  av_log_set_level(AV_LOG_QUIET);
  static const MovieCodecs codecs{openVideoEncoder, openGifEncoder, makeScaler};
  return &codecs;
}
