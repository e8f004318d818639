// H.264 in MP4 and VP9 in WebM, both yuv420p with the BT.709 colours that players assume for
// pictures of today's sizes, tagged as such.

#include <string>

#include "movie/frame_encoder.h"
#include "movie/codecs/movie_muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

class VideoEncoder : public FrameEncoder {
public:
  ~VideoEncoder() override {
    sws_freeContext(convert_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
  }

  bool open(MovieFormat format, const std::string& path, MovieSize size, int fps, std::string& error) {
    const bool h264 = format == MovieFormat::Mp4;
    const char* encoderName = h264 ? "libx264" : "libvpx-vp9";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
      error = std::string("this FFmpeg has no ") + (h264 ? "H.264" : "VP9") + " encoder (" + encoderName + ")";
      return false;
    }
    if (!muxer_.create(h264 ? "mp4" : "webm", path, error))
      return false;
    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    if (codec_ == nullptr || frame_ == nullptr) {
      error = "not enough memory for the movie";
      return false;
    }
    codec_->width = size.width;
    codec_->height = size.height;
    codec_->time_base = AVRational{1, fps};
    codec_->framerate = AVRational{fps, 1};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->thread_count = 0; // as many as the encoder can use
    codec_->gop_size = 2 * fps; // a key frame every two seconds, for seeking
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    if (muxer_.wantsGlobalHeader())
      codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (h264) {
      // Constant quality; "veryfast" keeps up with the display at full HD on two cores, and at
      // crf 20 the smooth pictures of a flow lose nothing visible to the slower presets.
      av_opt_set(codec_->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec_->priv_data, "crf", "20", 0);
    } else {
      // Constant quality (bit rate 0 with a crf). The "good" deadline costs the display about
      // twice its own drawing at 800 x 600; "realtime" at speed 6 with row threads costs a fifth
      // of that, for files a tenth larger and no difference one can see in a flow's pictures.
      codec_->bit_rate = 0;
      av_opt_set(codec_->priv_data, "crf", "32", 0);
      av_opt_set(codec_->priv_data, "deadline", "realtime", 0);
      av_opt_set(codec_->priv_data, "cpu-used", "6", 0);
      av_opt_set(codec_->priv_data, "row-mt", "1", 0);
    }
    int status = avcodec_open2(codec_, encoder, nullptr);
    if (status < 0) {
      error = std::string("the ") + encoderName + " encoder could not start (" + avErrorText(status) + ")";
      return false;
    }
    frame_->format = codec_->pix_fmt;
    frame_->width = size.width;
    frame_->height = size.height;
    frame_->color_range = codec_->color_range;
    frame_->colorspace = codec_->colorspace;
    frame_->color_primaries = codec_->color_primaries;
    frame_->color_trc = codec_->color_trc;
    status = av_frame_get_buffer(frame_, 0);
    if (status < 0) {
      error = "not enough memory for the movie's frames";
      return false;
    }
    // The frames' fourth byte, the GL's alpha, is not read.
    convert_ = sws_getContext(size.width, size.height, AV_PIX_FMT_RGB0, size.width, size.height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (convert_ == nullptr) {
      error = "the colour conversion of the movie could not be set up";
      return false;
    }
    // Full-range RGB in, BT.709 studio range out, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    AVDictionary* options = nullptr;
    if (h264)
      av_dict_set(&options, "movflags", "+faststart", 0); // playable while it downloads
    const bool begun = muxer_.begin(codec_, &options, error);
    av_dict_free(&options);
    width_ = size.width;
    height_ = size.height;
    return begun;
  }

  bool add(const unsigned char* rgba, long index, std::string& error) override {
    const int status = av_frame_make_writable(frame_);
    if (status < 0) {
      error = "not enough memory for the movie's frames";
      return false;
    }
    const uint8_t* source[1] = {rgba};
    const int stride[1] = {4 * width_};
    sws_scale(convert_, source, stride, 0, height_, frame_->data, frame_->linesize);
    frame_->pts = index;
    return muxer_.encode(codec_, frame_, error);
  }

  bool finish(std::string& error) override {
    return muxer_.encode(codec_, nullptr, error) && muxer_.end(error);
  }

private:
  MovieMuxer muxer_; // declared first: the codec goes before the muxer
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* convert_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

} // namespace

std::unique_ptr<FrameEncoder> openVideoEncoder(MovieFormat format, const std::string& path, MovieSize size, int fps,
                                               std::string& error) {
  auto encoder = std::make_unique<VideoEncoder>();
  if (!encoder->open(format, path, size, fps, error))
    return nullptr;
  return encoder;
}
