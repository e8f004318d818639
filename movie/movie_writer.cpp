/*
 * Takes a movie from open() through addFrame() to finish(), with a temporary file that only a
 * successful finish() commits to the path. Each frame is brought to top row first, scaled if its
 * size differs from the settings', copied into one reused canvas with any padding, and given to
 * the encoder with its index. A non-null encoder_ is what marks a movie as open, so abandon(),
 * which drops it, makes later addFrame() and finish() calls fail.
 */
#include "movie/movie_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "movie/frame_encoder.h"

namespace {

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "out/a.mp4" gives "out", "/a.mp4" gives "/", and a bare "a.mp4" gives "." for the working
  // directory.
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The largest side a movie may have: what H.264's and VP9's levels reach, far beyond any screen.
constexpr int kMaxMovieSide = 16384;

} // namespace

// The frames, at the movie's size, top row first, and the scaler for frames of another size.
struct MovieCanvas {
  // rgba has the movie's size, padding included; scaled has the settings' size and is filled only
  // for frames that need scaling.
  std::vector<unsigned char> rgba;
  std::vector<unsigned char> scaled;
  std::unique_ptr<FrameScaler> scaler; // made for the first frame of another size
};

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() {
  abandon();
}

bool MovieWriter::open(const std::string& path, const MovieSettings& settings, LogSink& log, std::string& error) {
  abandon();
  frames_ = 0;
  format_ = movieFormatOf(path);
  const std::string failure = "cannot write '" + path + "': ";
  if (format_ == MovieFormat::Unknown) {
    error = failure + "a movie's name ends in " + movieExtensions();
    return false;
  }
  // Checked before padding, which cannot pass the limit: it is even, so the largest odd side,
  // 16383, grows to 16384 at most.
  if (settings.width < 1 || settings.height < 1 || settings.width > kMaxMovieSide || settings.height > kMaxMovieSide) {
    error = failure + "a movie is 1 to " + std::to_string(kMaxMovieSide) + " pixels wide and high, not " +
            std::to_string(settings.width) + " x " + std::to_string(settings.height);
    return false;
  }
  if (settings.fps < kMinMovieFps || settings.fps > kMaxMovieFps) {
    error = failure + "a movie has " + std::to_string(kMinMovieFps) + " to " + std::to_string(kMaxMovieFps) +
            " frames per second, not " + std::to_string(settings.fps);
    return false;
  }
  std::string reason;
  // Asked for before the temporary file is made, so a codecs module that cannot be loaded leaves
  // nothing on the disk.
  const MovieCodecs* codecs = movieCodecs(reason);
  if (codecs == nullptr) {
    error = failure + reason;
    return false;
  }
  settings_ = settings;
  size_ = movieSizeFor(format_, settings.width, settings.height);
  file_ = std::make_unique<OutputFile>(path);
  if (!file_->open(error)) {
    file_.reset();
    return false;
  }
  // The GIF's waiting frames are spooled in the movie's own folder.
  if (format_ == MovieFormat::Gif)
    encoder_ = codecs->openGif(file_->temporaryPath(), folderOf(path), size_, settings.fps, reason);
  else
    encoder_ = codecs->openVideo(format_, file_->temporaryPath(), size_, settings.fps, reason);
  if (encoder_ != nullptr)
    scalerMaker_ = codecs->makeScaler;
  if (encoder_ == nullptr) {
    error = failure + reason;
    file_.reset(); // removes the temporary file
    return false;
  }
  canvas_ = std::make_unique<MovieCanvas>();
  // Widened to size_t before multiplying, as the largest movie, 16384 x 16384 x 4 bytes, does not
  // fit an int.
  canvas_->rgba.resize(static_cast<std::size_t>(size_.width) * 4 * static_cast<std::size_t>(size_.height));
  if (size_.width != settings.width || size_.height != settings.height) {
    log.log("The movie is " + std::to_string(size_.width) + " x " + std::to_string(size_.height) + ": " +
            movieFormatName(format_) + " needs even sizes, so the " + std::to_string(settings.width) + " x " +
            std::to_string(settings.height) + " picture is padded with a copy of its last " +
            (size_.width != settings.width && size_.height != settings.height
                 ? "column and row."
                 : (size_.width != settings.width ? "column." : "row.")));
  }
  return true;
}

bool MovieWriter::addFrame(const RgbaFrame& frame, std::string& error) {
  if (encoder_ == nullptr) {
    error = "no movie is being written";
    return false;
  }
  const int width = settings_.width;
  const int height = settings_.height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  const std::size_t movieRow = static_cast<std::size_t>(size_.width) * 4;
  if (frame.pixels == nullptr || frame.width < 1 || frame.height < 1) {
    error = "cannot write '" + path() + "': a frame without pixels";
    abandon();
    return false;
  }
  // The picture at the settings' size, top row first: the frame itself, or scaled to that size.
  const unsigned char* top = frame.pixels;
  std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(frame.width) * 4;
  // A picture stored bottom row first is walked backwards instead of being flipped: at 2 x 3
  // pixels the stride is 8, so top starts at byte 16 and each step goes back 8.
  if (!frame.topDown) {
    top = frame.pixels + static_cast<std::ptrdiff_t>(frame.height - 1) * stride;
    stride = -stride;
  }
  if (frame.width != width || frame.height != height) {
    if (canvas_->scaler == nullptr)
      canvas_->scaler = scalerMaker_();
    // After the first scaled frame this keeps its size, so the buffer is reused.
    canvas_->scaled.resize(row * static_cast<std::size_t>(height));
    if (!canvas_->scaler->scale(top, stride, frame.width, frame.height, canvas_->scaled.data(), width, height)) {
      error = "cannot write '" + path() + "': a frame of " + std::to_string(frame.width) + " x " +
              std::to_string(frame.height) + " pixels cannot be scaled to the movie";
      abandon();
      return false;
    }
    top = canvas_->scaled.data();
    // The scaler's output is packed and top row first, so the stride is positive again whatever
    // the frame's was.
    stride = static_cast<std::ptrdiff_t>(row);
  }
  // Into the movie's frame; a padded column or row repeats the last one of the picture.
  unsigned char* canvas = canvas_->rgba.data();
  for (int y = 0; y < height; ++y) {
    unsigned char* line = canvas + static_cast<std::size_t>(y) * movieRow;
    std::memcpy(line, top + static_cast<std::ptrdiff_t>(y) * stride, row);
    // Runs only for an odd width: at 801 padded to 802, pixel 800 is copied to 801.
    for (int x = width; x < size_.width; ++x)
      std::memcpy(line + static_cast<std::size_t>(x) * 4, line + static_cast<std::size_t>(width - 1) * 4, 4);
  }
  // Copies a whole movie row, so the corner is filled too when both sides are padded; the rows
  // above must be complete by now.
  for (int y = height; y < size_.height; ++y)
    std::memcpy(canvas + static_cast<std::size_t>(y) * movieRow,
                canvas + static_cast<std::size_t>(height - 1) * movieRow, movieRow);
  std::string reason;
  // frames_ is the index of this frame, counted from 0, and grows only once the encoder has taken
  // it: at 25 frames per second, index 50 is shown at two seconds.
  if (!encoder_->add(canvas, frames_, reason)) {
    error = "cannot write '" + path() + "': " + reason;
    abandon();
    return false;
  }
  ++frames_;
  return true;
}

bool MovieWriter::finish(std::string& error) {
  if (encoder_ == nullptr) {
    error = "no movie is being written";
    return false;
  }
  std::string reason;
  // Without a frame there is no movie to complete, so an earlier file under the path is kept.
  if (frames_ == 0) {
    error = "cannot write '" + path() + "': no frame was recorded";
    abandon();
    return false;
  }
  if (!encoder_->finish(reason)) {
    error = "cannot write '" + path() + "': " + reason;
    abandon();
    return false;
  }
  encoder_.reset(); // closes the file before it takes its name
  canvas_.reset();
  const bool committed = file_->commit(error);
  file_.reset();
  return committed;
}

// Does no harm when nothing is open or when called twice, so open() and the destructor call it
// unconditionally.
void MovieWriter::abandon() {
  encoder_.reset();
  canvas_.reset();
  if (file_ != nullptr)
    file_->abandon();
}
