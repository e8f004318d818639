#pragma once

#include <string>

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// FFmpeg's error code as a sentence ("No space left on device").
std::string avErrorText(int code);

// One output file with one video stream, written through libavformat (movie/movie_muxer.cpp).
class MovieMuxer {
public:
  MovieMuxer() = default;
  ~MovieMuxer(); // closes the file; what was written stays for the caller to remove
  MovieMuxer(const MovieMuxer&) = delete;
  MovieMuxer& operator=(const MovieMuxer&) = delete;

  // The container `formatName` ("mp4", "webm", "gif") for the file `path`; nothing opened yet.
  bool create(const char* formatName, const std::string& path, std::string& error);
  // Whether the container wants the codec's headers once, in front (set before the codec opens).
  bool wantsGlobalHeader() const;
  // The stream of an opened encoder; then opens the file and writes the header with `options`.
  bool begin(AVCodecContext* codec, AVDictionary** options, std::string& error);
  // Sends `frame` to the encoder (nullptr: the end, drains it) and writes every packet it gives.
  bool encode(AVCodecContext* codec, const AVFrame* frame, std::string& error);
  // Writes the trailer and closes the file.
  bool end(std::string& error);

private:
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool fileOpen_ = false;
};
