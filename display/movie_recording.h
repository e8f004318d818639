#pragma once

#include <string>

// Recording what the display draws as a movie (display/movie_recording.cpp): every frame drawn
// while a recording runs becomes one movie frame, read before the swap as a screenshot is (from the
// off-screen picture in batch mode with --size), and encoded on the recorder's thread
// (movie/movie_recorder.h). The movie plays at the frame rate given at its start, so each drawn
// frame stands for 1 / fps seconds of movie time, however fast the machine draws. Display's thread
// only.

// Starts recording into `path` (.mp4, .webm or .gif) at `fps` frames per second, at the picture's
// present size (windowWidth x windowHeight). False with a one-line reason: a recording runs
// already, a bad name or rate, a folder that cannot be written. Logs the movie's start.
bool startRecording(const std::string& path, int fps, std::string& error);

// render() calls this between drawing a frame and swapping it: while a recording runs, the frame
// becomes the movie's next frame. A frame that cannot be read or encoded ends the recording
// (abandoned, with a line in the log).
void recordDrawnFrame();

// Whether a recording runs.
bool recording();

// Frames recorded so far by the running recording (or the last one), and those of them encoded.
long recordedFrames();
long encodedFrames();

// The movie's frame rate while a recording runs, else 0.
int recordingFps();

// Movie time per drawn frame: 1 / fps seconds while a recording runs, 0 otherwise. A clock that
// must move with the movie rather than with the machine (the particles' time) advances by this
// much per drawn frame while it is above 0, so the movie plays at its chosen speed.
double movieSecondsPerFrame();

// Ends the recording: the frames drawn are encoded and the movie takes its name. True with
// "Movie saved to 'PATH' (N frames, S s)." in `message`; false with the reason (the movie is then
// abandoned and an earlier file of that name kept).
bool stopRecording(std::string& message);

// Ends the recording without a movie; an earlier file of its name stays. (When the program ends
// while a recording runs, the movie is completed and saved, as by stopRecording.)
void cancelRecording();
