#pragma once

// Reads movies back with FFmpeg's own tools, as a user's player would: ffprobe for the stream's
// facts, ffmpeg for decoded frames.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace movie_probe {

// Everything a command writes to its standard output; empty when it cannot run.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

inline std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// The first video stream of a movie as ffprobe reports it; `codec` is empty when ffprobe could not
// read the file. `frames` counts the frames decoded.
struct MovieInfo {
  std::string codec;       // h264, vp9, gif
  std::string pixelFormat; // yuv420p, bgra, pal8, ...
  std::string colorSpace;  // bt709, unknown
  int width = 0;
  int height = 0;
  long frames = 0;
  std::string frameRate; // "25/1"
};

inline MovieInfo probeMovie(const std::string& path) {
  const std::string text = commandOutput(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
      "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate,color_space -of default=noprint_wrappers=1 " +
      quoted(path) + " 2>/dev/null");
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string::size_type eq = line.find('=');
    if (eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  MovieInfo info;
  info.codec = fields["codec_name"];
  info.pixelFormat = fields["pix_fmt"];
  info.colorSpace = fields["color_space"];
  info.width = std::atoi(fields["width"].c_str());
  info.height = std::atoi(fields["height"].c_str());
  info.frames = std::atol(fields["nb_read_frames"].c_str());
  info.frameRate = fields["r_frame_rate"];
  return info;
}

// Frame `index` (from 0) of a movie, decoded to RGB, top row first; empty when there is none.
inline std::vector<unsigned char> decodedFrame(const std::string& path, long index) {
  const std::string text = commandOutput("ffmpeg -v error -i " + quoted(path) + " -vf 'select=eq(n\\," +
                                         std::to_string(index) +
                                         ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Mean absolute difference of two RGB pictures of the same size, per channel, 0..255; -1 when
// their sizes differ.
inline double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty())
    return -1.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k)
    sum += std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k]));
  return sum / static_cast<double>(a.size());
}

} // namespace movie_probe
