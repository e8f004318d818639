#pragma once

// state/: the process-wide Framework and what changes it without GL: the settings table, the log,
// the load into it, mouse and keyboard effects, the camera and the window's geometry.
// May include: colormap/, streamlines/, flow/, dataset/, movie/, base/.

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "base/point3.h"
#include "colormap/control_point.h"

struct Dataset;
struct DatasetFiles;
struct StreamlineStore;
struct ShaderProgram;

// An entry of the control panel's dataset list.
struct DatasetEntry {
  int number = 0;
  std::string name;
};

// Where log() shows the accumulated log: the control panel's Output box.
class LogView {
public:
  virtual ~LogView() = default;
  virtual void showLog(const std::string& text) = 0;
};

constexpr int kPathBufferSize = 255;

// The memory budget of a load when none is set: half of the physical memory, in MB.
int defaultMemoryBudget();

// The one process-wide state object. The panel writes the settings, the display reads them at
// the next frame or recomputation. Fields keep the names the whole system uses.
class Framework {
public:
  int streamlineStyle = 102;              // 102 texture generation, 103 tapering, 104 glyph mapping, 105 normal lines
  int styleFunction = 101;                // 100 "f1", 101 "f2"
  bool showStreamlines = false;           // draw streamlines each frame
  bool showArrows = true;                 // draw the arrow plot each frame
  int integrator = 10;                    // method shown: 10 Euler, 20 Runge-Kutta, 30 evenly spaced
  ShaderProgram* shaderProgram = nullptr; // the GLSL program; lives until the process ends
  int windowWidth = 800;                  // display window width, pixels
  int windowHeight = 600;                 // display window height, pixels
  int windowId = 0;                       // GLUT id of the display window
  bool displayReady = false;              // the display window exists (set once)
  bool datasetListFilled = false;         // the panel's dataset list has been filled
  bool showFps = true;                    // draw the frame-rate text
  bool showBackground = false;            // draw the colour-coded background
  bool animate = true;                    // advance the time step automatically
  bool equidistantGrid = false;           // build backgrounds with the equidistant builder
  int textureWidth = 250;                 // resampled background samples along x
  int textureHeight = 250;                // resampled background samples along y
  int arrowCountX = 10;                   // arrow intervals across x (arrowCountX + 1 columns)
  int arrowCountY = 10;                   // arrow intervals across y
  float arrowSize = 20.0f;                // arrow size factor
  float animationSpeed = 0.1f;            // seconds a time step is shown at least
  float dtest = 0.5f;                     // evenly spaced streamlines: test distance, world units; loads set it
  float dsep = 0.6f;                      // evenly spaced streamlines: separating distance, world units; loads set it
  LogView* controlPanel = nullptr;        // shows the log; none in batch and export modes
  int seedGridSize = 5;                   // seeds per axis of the regular streamline seed grid
  int lineSteps = 50;                     // evenly spaced streamlines: steps each side of a seed (1..1000)
  float streamlineColor[3] = {1.0f, 1.0f, 1.0f};     // colour of the "normal Lines" style, 0..1
  float streamlineAlpha = 1.0f;                      // streamline opacity, 0..1
  int backgroundChannel = 40;                        // background scalar: 40 pressure, 30 temperature, 50 FTLE
  std::unique_ptr<StreamlineStore> streamlines;      // computed streamlines
  float markerWidth = 0.08f;                         // control-point marker width, world units; also the pick tolerance
  float markerHeight = 0.3f;                         // control-point marker height, world units
  float dragIndex = -1.0f;                           // control point picked by the last left press; -1 none
  bool draggingColorPoint = false;                   // a colour-bar point is being dragged
  bool draggingAlphaPoint = false;                   // an alpha-bar point is being dragged
  bool editingAlphaValue = false;                    // the alpha of an alpha-bar point is being dragged
  std::unique_ptr<Dataset> dataset;                  // dataset of the last load
  bool panning = false;                              // mouse motion pans the camera
  float colorTable[kTransferEntries][4] = {};        // colour transfer function at positions 0..99, 0..1
  float alphaTable[kTransferEntries][4] = {};        // alpha transfer function at positions 0..99, 0..1
  std::vector<ControlPoint> colorPoints;             // user's colour control points, by position
  std::vector<ControlPoint> alphaPoints;             // user's alpha control points, by position
  unsigned int colorTexture = 0;                     // 1-D texture of colorTable
  unsigned int alphaTexture = 0;                     // 1-D texture of alphaTable
  std::unique_ptr<float[]> pressurePixels;           // scratch image of the pressure backgrounds (value, data)
  std::unique_ptr<float[]> temperaturePixels;        // scratch image of the temperature backgrounds
  std::vector<unsigned int> pressureTextures;        // pressure background of time step k + 1 (0: none)
  std::vector<unsigned int> temperatureTextures;     // temperature background of time step k + 1 (0: none)
  std::array<float, 3> camera = {0.0f, 20.0f, 0.0f}; // eye (x, height, z); height recomputed every frame
  std::vector<Point3> seedPoints;                    // streamline seeds of the last computation
  float zoom = 1.0f;                                 // factor on the camera height
  int timeStepCount = 0;                             // time steps of the loaded dataset
  int currentTimeStep = 1;                           // time step shown, from 1
  std::string datasetPath;                           // relative directory of the last load
  std::string loadRefusal;                           // why the last load refused the dataset for the memory budget
  int lastMouseX = 0;                                // last mouse x seen by the motion callbacks, pixels
  int lastMouseY = 0;                                // last mouse y
  int hoverAlphaIndex = -1;                          // alpha point under the mouse; -1 none
  int hoverColorIndex = -1;                          // colour point under the mouse; -1 none
  double fps = 0.0;                                  // frame rate of the last frame
  double drawRate = 0.0;                             // paced frames per second while input moves; 0: fps
  std::streambuf* savedCoutBuffer = nullptr;         // standard output's buffer at construction
  char datDirectory[kPathBufferSize] = {};           // root of the dataset list
  char workingDirectory[kPathBufferSize] = {};       // base of the data and shader directories
  char shaderDirectory[kPathBufferSize] = {};        // directory of the shader sources
  std::string logText;                               // accumulated log, newest message first
  std::vector<DatasetEntry> datasetEntries;          // datasets offered by the panel
  unsigned int arrowTexture = 0;                     // arrow glyph texture
  int rangeMode = 0;                          // background colour range: 0 per time step, 1 whole dataset, 2 fixed
  float rangeMin = 0.0f;                      // fixed range: value at colour-bar position 0, data units
  float rangeMax = 1.0f;                      // fixed range: value at colour-bar position 100, data units
  bool showLegend = true;                     // draw the scalar's name and values along the colour bar
  bool showProbe = true;                      // show the values under the mouse in the display window
  bool pointerInWindow = false;               // the mouse is inside the display window
  std::string probeText;                      // lines of the probe in the last frame; "" none
  std::string colormap = "grey";              // colour-map preset that fills the colour bar at each load
  std::vector<ControlPoint> startColorPoints; // --transfer FILE: colour points set after each load
  std::vector<ControlPoint> startAlphaPoints; // --transfer FILE: alpha points set after each load
  bool hasStartTransfer = false;              // --transfer was given
  int movieFps = 25;                          // frame rate of recorded movies, frames per second (1..60)
  int frameCap = 60;                          // most frames per second the display draws; 0: back to back
  int memoryBudget = defaultMemoryBudget();   // MB the time steps of a load may take in memory
  bool streamSteps = false;                   // a load beyond memoryBudget streams its steps (else: the first that fit)
  bool backgroundMesh = false;                // background drawn as the grid's own cells, else as a texture quad
  float noDataColor[3] = {0.5f, 0.5f, 0.5f};  // background where a scalar has no data (NaN), 0..1
  bool fitView = true;      // a load, the key F and "Fit" fit the domain into the window; off: the eye above the centre
  float viewScale = 1.0f;   // world units per data unit: the last fit's scale (1 with fitView off)
  bool fitPending = false;  // the next frame fits the view (after a load, F, "Fit", a resize of a fitted view)
  bool viewFitted = false;  // no pan or zoom since the last fit: a resize fits again
  bool lineBlend = false;   // lines drawn over the background with their alpha; off: added to it
  bool dsepChosen = false;  // the user set dsep (--set, the panel): loads keep it, else derive it from the domain
  bool dtestChosen = false; // the user set dtest: loads keep it
  // Unsteady flow (flow/, compute/flow_view.h). Times are in the dataset's time units; a NaN
  // default stands for the value the dataset gives, as each comment says.
  float stepTime = 1.0f;            // time between steps of a dataset without times.txt, time units (1)
  float particleTolerance = 1e-5f;  // adaptive RK45: largest error of a step, share of the domain diagonal (1e-5)
  float particleStep = 0.0f;        // > 0: fixed-step RK4 with this step, time units; 0: adaptive RK45 (0)
  bool showParticles = false;       // draw live particles with fading trails
  int particleCount = 10000;        // live particles (10 000)
  int particleAge = 100;            // frames a live particle lives before it is seeded anew (100)
  int particleTrail = 8;            // trail length, in moves: a stroke keeps 1 - 1/particleTrail per move, 2..32 (8)
  bool showPathlines = false;       // draw the pathlines of the seeds
  bool showStreaklines = false;     // draw the streaklines of the seeds
  int seedSource = 0;               // seeds of pathlines and streaklines: 0 the rake, 1 the clicked seeds
  float rakeStartX = NAN;           // the rake's first end, x, world units (NaN: the domain's middle, 10 % up)
  float rakeStartY = NAN;           // the rake's first end, y
  float rakeEndX = NAN;             // the rake's last end, x, world units (NaN: the domain's middle, 90 % up)
  float rakeEndY = NAN;             // the rake's last end, y
  int rakeCount = 10;               // seeds along the rake, ends included (10)
  std::vector<Point3> clickedSeeds; // seeds clicked into the display, in click order
  float pathStart = NAN;            // pathlines, streaklines: start time (NaN: the first step's time)
  float pathEnd = NAN;              // pathlines, streaklines: end time, < pathStart backwards (NaN: last step's)
  float releaseInterval = NAN;      // streaklines: time between releases (NaN: the mean step interval)
  float ftleStart = NAN;            // FTLE start time (NaN: the export's first step, the time shown in the display)
  float ftleDuration = NAN;         // FTLE integration time, < 0 backward (NaN: from the start to the last step)
  int ftleResolutionX = 0;          // FTLE lattice points along x (0: the grid's own); --set ftleResolution=NIxNJ
  int ftleResolutionY = 0;          // FTLE lattice points along y (0: the grid's own)
  double flowTime = 0.0;            // time shown, time units: a step's time, or between steps while the flow moves

  Framework();
  ~Framework();
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // Puts the message and CR LF in front of logText and shows the whole log in the Output box;
  // without a panel the message goes to standard error.
  void log(const char* message);

  // Loads the dataset directory `path` (relative, ending in '/'); see state/framework_load.cpp.
  // False only when the memory ran out or not one time step fits in `memoryBudget`: the dataset
  // is then empty, and the reason is in loadRefusal (the budget) or on standard error. With inBackground only the first
  // time step is read before it returns, and `readerThreads` threads read the others (compute/step_reading.h). `cancel`
  // (may be null) stops the reading of the steps between two steps or chunks of a file; the steps read before stay.
  // With streamSteps, a dataset whose steps do not all fit in memoryBudget keeps every step: they are read on demand
  // into a cache (dataset/step_cache.h) while one pass reads them all for their ranges, always in the background.
  bool loadDataset(const char* path, bool inBackground = false, const std::atomic<bool>* cancel = nullptr,
                   int readerThreads = 1);

  // Makes the load of `data` stream its steps (streamSteps): every step on disk counts, `files` and the series
  // are sized for them, and a cache holds as many as memoryBudget allows beside their images.
  void streamDataset(Dataset& data, DatasetFiles& files);

  // Back to the state right after construction: dataset, streamlines and every setting.
  void restoreDefaults();
};

extern Framework framework;

constexpr const char* kInitialLogText = " ------------ Init the Display-Window ------------ ";
