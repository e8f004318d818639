// A GIF with one palette for the whole movie: every frame feeds the colour statistics of FFmpeg's
// palettegen filter as it comes and waits in an unnamed temporary file; at the end the palette is
// made, and paletteuse maps the frames to it (with error diffusion) for the GIF encoder. The frames
// wait on disk, not in memory, so a long recording needs no more memory than a short one.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "movie/frame_encoder.h"
#include "movie/codecs/movie_muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace {

// An unnamed file for the waiting frames: in `folder` when its file system allows one (it then
// shares the movie's disk), else in the system's temporary folder. Either way it disappears with
// the process, however that ends.
std::FILE* openSpool(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0) {
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file != nullptr)
      return file;
    ::close(fd);
  }
#endif
  return std::tmpfile();
}

class GifEncoder : public FrameEncoder {
public:
  ~GifEncoder() override {
    avfilter_graph_free(&statistics_);
    avfilter_graph_free(&mapping_);
    av_frame_free(&frame_);
    av_frame_free(&palette_);
    avcodec_free_context(&codec_);
    if (spool_ != nullptr)
      std::fclose(spool_);
  }

  bool open(const std::string& path, const std::string& spoolFolder, MovieSize size, int fps, std::string& error) {
    width_ = size.width;
    height_ = size.height;
    fps_ = fps;
    spool_ = openSpool(spoolFolder);
    if (spool_ == nullptr) {
      error = std::string("no temporary file for the GIF's frames (") + std::strerror(errno) + ")";
      return false;
    }
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (encoder == nullptr) {
      error = "this FFmpeg has no GIF encoder";
      return false;
    }
    if (!muxer_.create("gif", path, error))
      return false;
    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    palette_ = av_frame_alloc();
    statistics_ = avfilter_graph_alloc();
    if (codec_ == nullptr || frame_ == nullptr || palette_ == nullptr || statistics_ == nullptr) {
      error = "not enough memory for the movie";
      return false;
    }
    // The filters run on the recorder's thread alone: the graph's slice threads hand their work
    // back through atomics of FFmpeg's own, which ThreadSanitizer cannot follow, and the recorder's
    // thread already runs beside the display's.
    statistics_->nb_threads = 1;
    codec_->width = width_;
    codec_->height = height_;
    codec_->time_base = AVRational{1, fps};
    codec_->framerate = AVRational{fps, 1};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->pix_fmt = AV_PIX_FMT_PAL8;
    int status = avcodec_open2(codec_, encoder, nullptr);
    if (status < 0) {
      error = "the GIF encoder could not start (" + avErrorText(status) + ")";
      return false;
    }
    frame_->format = kFramePixels;
    frame_->width = width_;
    frame_->height = height_;
    if (av_frame_get_buffer(frame_, 0) < 0) {
      error = "not enough memory for the movie's frames";
      return false;
    }
    // The statistics: frames in, one 16 x 16 palette out when the input ends.
    if (!makeSource(statistics_, "frames", width_, height_, kFramePixels, statisticsIn_, error) ||
        !makeFilter(statistics_, "palettegen", "palettegen", "stats_mode=full", paletteMaker_, error) ||
        !makeFilter(statistics_, "buffersink", "palette", nullptr, statisticsOut_, error) ||
        !link(statisticsIn_, 0, paletteMaker_, 0, error) || !link(paletteMaker_, 0, statisticsOut_, 0, error) ||
        !configure(statistics_, error))
      return false;
    // The file is opened last: a failure above leaves nothing on the disk.
    return muxer_.begin(codec_, nullptr, error);
  }

  bool add(const unsigned char* rgba, long index, std::string& error) override {
    const std::size_t bytes = static_cast<std::size_t>(width_) * 4 * static_cast<std::size_t>(height_);
    if (std::fwrite(rgba, 1, bytes, spool_) != bytes) {
      error = std::string("the GIF's frames could not be kept aside (") + std::strerror(errno) + ")";
      return false;
    }
    if (!fillFrame(rgba, index, error))
      return false;
    const int status = av_buffersrc_add_frame_flags(statisticsIn_, frame_, kPushNow);
    if (status < 0) {
      error = "the GIF's palette statistics failed (" + avErrorText(status) + ")";
      return false;
    }
    ++frames_;
    return true;
  }

  bool finish(std::string& error) override {
    if (!makePalette(error) || !makeMapping(error))
      return false;
    if (std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0) {
      error = std::string("the GIF's frames could not be read back (") + std::strerror(errno) + ")";
      return false;
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width_) * 4 * static_cast<std::size_t>(height_));
    for (long index = 0; index < frames_; ++index) {
      if (std::fread(rgba.data(), 1, rgba.size(), spool_) != rgba.size()) {
        error = "the GIF's frames could not be read back";
        return false;
      }
      if (!fillFrame(rgba.data(), index, error) || !map(frame_, error))
        return false;
    }
    return map(nullptr, error) && muxer_.encode(codec_, nullptr, error) && muxer_.end(error);
  }

private:
  static constexpr int kPushNow = AV_BUFFERSRC_FLAG_PUSH | AV_BUFFERSRC_FLAG_KEEP_REF;
  // The frames' fourth byte is not read: what the GL leaves in its alpha (often 0 where it cleared)
  // must not make pixels of the GIF transparent.
  static constexpr AVPixelFormat kFramePixels = AV_PIX_FMT_RGB0;

  static bool makeFilter(AVFilterGraph* graph, const char* filterName, const char* name, const char* arguments,
                         AVFilterContext*& out, std::string& error) {
    const int status =
        avfilter_graph_create_filter(&out, avfilter_get_by_name(filterName), name, arguments, nullptr, graph);
    if (status < 0) {
      error = std::string("this FFmpeg's ") + filterName + " filter could not be set up (" + avErrorText(status) + ")";
      return false;
    }
    return true;
  }

  bool makeSource(AVFilterGraph* graph, const char* name, int width, int height, AVPixelFormat format,
                  AVFilterContext*& out, std::string& error) const {
    const std::string arguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                  ":pix_fmt=" + std::to_string(static_cast<int>(format)) +
                                  ":time_base=1/" + std::to_string(fps_) + ":pixel_aspect=1/1";
    return makeFilter(graph, "buffer", name, arguments.c_str(), out, error);
  }

  static bool link(AVFilterContext* from, unsigned output, AVFilterContext* to, unsigned input, std::string& error) {
    const int status = avfilter_link(from, output, to, input);
    if (status < 0) {
      error = "the GIF's filters could not be linked (" + avErrorText(status) + ")";
      return false;
    }
    return true;
  }

  static bool configure(AVFilterGraph* graph, std::string& error) {
    const int status = avfilter_graph_config(graph, nullptr);
    if (status < 0) {
      error = "the GIF's filters could not be set up (" + avErrorText(status) + ")";
      return false;
    }
    return true;
  }

  bool fillFrame(const unsigned char* rgba, long index, std::string& error) {
    if (av_frame_make_writable(frame_) < 0) {
      error = "not enough memory for the movie's frames";
      return false;
    }
    for (int y = 0; y < height_; ++y)
      std::memcpy(frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0],
                  rgba + static_cast<std::size_t>(y) * 4 * static_cast<std::size_t>(width_),
                  static_cast<std::size_t>(width_) * 4);
    frame_->pts = index;
    return true;
  }

  // Ends the statistics and takes the palette they give.
  bool makePalette(std::string& error) {
    int status = av_buffersrc_add_frame_flags(statisticsIn_, nullptr, AV_BUFFERSRC_FLAG_PUSH);
    if (status >= 0)
      status = av_buffersink_get_frame(statisticsOut_, palette_);
    if (status < 0) {
      error = "the GIF's palette could not be made (" + avErrorText(status) + ")";
      return false;
    }
    palette_->pts = 0;
    return true;
  }

  // The mapping of frames to the palette: [frames][palette] paletteuse, the palette given once.
  bool makeMapping(std::string& error) {
    mapping_ = avfilter_graph_alloc();
    if (mapping_ == nullptr) {
      error = "not enough memory for the movie";
      return false;
    }
    mapping_->nb_threads = 1; // as the statistics' graph
    AVFilterContext* frames = nullptr;
    AVFilterContext* palette = nullptr;
    AVFilterContext* use = nullptr;
    if (!makeSource(mapping_, "frames", width_, height_, kFramePixels, frames, error) ||
        !makeSource(mapping_, "palette", palette_->width, palette_->height,
                    static_cast<AVPixelFormat>(palette_->format), palette, error) ||
        !makeFilter(mapping_, "paletteuse", "paletteuse", "dither=sierra2_4a:diff_mode=rectangle", use, error) ||
        !makeFilter(mapping_, "buffersink", "mapped", nullptr, mappingOut_, error) || !link(frames, 0, use, 0, error) ||
        !link(palette, 0, use, 1, error) || !link(use, 0, mappingOut_, 0, error) || !configure(mapping_, error))
      return false;
    mappingIn_ = frames;
    int status = av_buffersrc_add_frame_flags(palette, palette_, kPushNow);
    if (status >= 0)
      status = av_buffersrc_add_frame_flags(palette, nullptr, AV_BUFFERSRC_FLAG_PUSH);
    if (status < 0) {
      error = "the GIF's palette could not be used (" + avErrorText(status) + ")";
      return false;
    }
    return true;
  }

  // Maps `frame` (nullptr: the end) and encodes every mapped frame that comes out.
  bool map(AVFrame* frame, std::string& error) {
    int status = av_buffersrc_add_frame_flags(mappingIn_, frame, frame != nullptr ? kPushNow : AV_BUFFERSRC_FLAG_PUSH);
    AVFrame* mapped = av_frame_alloc();
    while (status >= 0 && mapped != nullptr) {
      status = av_buffersink_get_frame(mappingOut_, mapped);
      if (status < 0)
        break;
      const bool encoded = muxer_.encode(codec_, mapped, error);
      av_frame_unref(mapped);
      if (!encoded) {
        av_frame_free(&mapped);
        return false;
      }
    }
    av_frame_free(&mapped);
    if (status < 0 && status != AVERROR(EAGAIN) && status != AVERROR_EOF) {
      error = "the GIF's frames could not be mapped to its palette (" + avErrorText(status) + ")";
      return false;
    }
    return true;
  }

  MovieMuxer muxer_; // declared first: the codec goes before the muxer
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* palette_ = nullptr;
  AVFilterGraph* statistics_ = nullptr;
  AVFilterContext* statisticsIn_ = nullptr;
  AVFilterContext* paletteMaker_ = nullptr;
  AVFilterContext* statisticsOut_ = nullptr;
  AVFilterGraph* mapping_ = nullptr;
  AVFilterContext* mappingIn_ = nullptr;
  AVFilterContext* mappingOut_ = nullptr;
  std::FILE* spool_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int fps_ = 25;
  long frames_ = 0;
};

} // namespace

std::unique_ptr<FrameEncoder> openGifEncoder(const std::string& path, const std::string& spoolFolder, MovieSize size,
                                             int fps, std::string& error) {
  auto encoder = std::make_unique<GifEncoder>();
  if (!encoder->open(path, spoolFolder, size, fps, error))
    return nullptr;
  return encoder;
}
