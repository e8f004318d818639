/*
 * Writes encoded video packets into a container file, with the codec context owned by the caller.
 * The calls run in order: create picks the container, begin adds the stream and writes the header,
 * encode runs once per frame and once with null to drain the encoder, and end writes the trailer.
 * Failures return false with a text in the error argument, and the destructor releases whatever
 * was reached by then.
 */
#include "movie/codecs/movie_muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

std::string avErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Freeing the format context does not close its file, so an open one is closed first.
MovieMuxer::~MovieMuxer() {
  if (format_ != nullptr && fileOpen_)
    avio_closep(&format_->pb);
  avformat_free_context(format_);
  av_packet_free(&packet_);
}

bool MovieMuxer::create(const char* formatName, const std::string& path, std::string& error) {
  const int status = avformat_alloc_output_context2(&format_, nullptr, formatName, path.c_str());
  if (status < 0 || format_ == nullptr) {
    error = std::string("this FFmpeg cannot write ") + formatName + " files (" + avErrorText(status) + ")";
    return false;
  }
  packet_ = av_packet_alloc();
  if (packet_ == nullptr) {
    error = "not enough memory for the movie";
    return false;
  }
  return true;
}

bool MovieMuxer::wantsGlobalHeader() const {
  return format_ != nullptr && (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

// The codec must already be open, because its parameters are copied into the stream here.
bool MovieMuxer::begin(AVCodecContext* codec, AVDictionary** options, std::string& error) {
  stream_ = avformat_new_stream(format_, nullptr);
  if (stream_ == nullptr) {
    error = "not enough memory for the movie";
    return false;
  }
  int status = avcodec_parameters_from_context(stream_->codecpar, codec);
  if (status < 0) {
    error = "the movie's stream could not be set up (" + avErrorText(status) + ")";
    return false;
  }
  // This is only a request: writing the header may replace the stream's time base.
  stream_->time_base = codec->time_base;
  stream_->avg_frame_rate = codec->framerate;
  status = avio_open(&format_->pb, format_->url, AVIO_FLAG_WRITE);
  if (status < 0) {
    error = avErrorText(status);
    return false;
  }
  // Set before the header is written, so that a failure there still gets the file closed by the
  // destructor.
  fileOpen_ = true;
  status = avformat_write_header(format_, options);
  if (status < 0) {
    error = "the movie's header could not be written (" + avErrorText(status) + ")";
    return false;
  }
  return true;
}

bool MovieMuxer::encode(AVCodecContext* codec, const AVFrame* frame, std::string& error) {
  int status = avcodec_send_frame(codec, frame);
  if (status < 0) {
    error = "the encoder refused a frame (" + avErrorText(status) + ")";
    return false;
  }
  // One frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF that
  // it is drained; both end the loop normally.
  for (;;) {
    status = avcodec_receive_packet(codec, packet_);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
      return true;
    if (status < 0) {
      error = "the encoder failed (" + avErrorText(status) + ")";
      return false;
    }
    // Timestamps go from the codec's units to the stream's: at 25 frames per second, with a stream
    // counting in 1/100 s, frame 3 becomes 12.
    av_packet_rescale_ts(packet_, codec->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    status = av_interleaved_write_frame(format_, packet_); // takes the packet's data
    if (status < 0) {
      error = avErrorText(status);
      return false;
    }
  }
}

bool MovieMuxer::end(std::string& error) {
  int status = av_write_trailer(format_);
  if (status < 0) {
    error = avErrorText(status);
    return false;
  }
  // Cleared before closing, so the destructor does not try again if the close fails. Closing
  // flushes buffered data, so a write error can still surface here.
  fileOpen_ = false;
  status = avio_closep(&format_->pb);
  if (status < 0) {
    error = avErrorText(status);
    return false;
  }
  return true;
}
