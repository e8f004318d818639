/*
 * Feeds mouse and keyboard events to the interaction functions and checks the framework fields and
 * the returned InputEffect. A press in a bar picks, adds or edits a control point, while a press
 * elsewhere can start a pan; the motion that follows acts on whichever mode flag the press has
 * set, and the release clears it. Passive motion keeps the hover indices that Delete uses. The
 * events share one global framework, so their order within a test matters, and loops over cases
 * restore the defaults where a case would disturb the next. Pixel columns and rows refer to the
 * 800 x 600 window unless a test sets another size.
 */
#include "state/camera.h"
#include "state/interaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace {

// Reduces a list to its positions in stored order, so one comparison covers count, order and
// place.
std::vector<int> positions(const std::vector<ControlPoint>& points) {
  std::vector<int> out;
  for (const ControlPoint& p : points)
    out.push_back(p.position);
  return out;
}

// Colour points use the default alpha of 255; the tests pass 0 for points of the alpha bar, the
// value a newly added alpha point has.
ControlPoint white(int position, int alpha = 255) {
  return ControlPoint{255, 255, 255, alpha, position};
}

// Rows inside the colour and the alpha bar of the default window.
constexpr int kColorRow = 530;
// Both rows hold for a window height of 600 only; a larger window draws the bars elsewhere.
constexpr int kAlphaRow = 570;

class Interaction : public FrameworkTest {
protected:
  // chooseColor is a global outside the framework, so it is cleared here to keep one test's
  // chooser from answering in the next.
  void TearDown() override {
    chooseColor = nullptr;
    FrameworkTest::TearDown();
  }
};

// Columns 78 to 560 span positions 0 to 100, 4.82 pixels for each: column 319 gives (319 - 78) /
// 4.82 = 50. Both ends belong to the bar.
TEST_F(Interaction, LeftClickInAnEmptyBarAddsAPointUnderTheMouse) {
  struct Case {
    int x;
    int position;
  } cases[] = {{78, 0}, {319, 50}, {560, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    // Empties the lists, so that a size of 1 below means this press added the point.
    framework.restoreDefaults();
    const InputEffect color = mouseEvent(framework, kLeftButton, kButtonDown, c.x, kColorRow);
    EXPECT_TRUE(color.colorPointsChanged);
    ASSERT_EQ(framework.colorPoints.size(), 1u);
    EXPECT_EQ(framework.colorPoints[0].position, c.position);
    EXPECT_EQ(framework.colorPoints[0].alpha, 255);
    EXPECT_EQ(framework.colorPoints[0].red, 255);
    // Adding a point does not take hold of it: the drag index stays at -1 and a further press is
    // needed to drag it.
    EXPECT_FLOAT_EQ(framework.dragIndex, -1.0f);
    EXPECT_FALSE(framework.draggingColorPoint);
    EXPECT_FALSE(framework.panning);

    const InputEffect alpha = mouseEvent(framework, kLeftButton, kButtonDown, c.x, kAlphaRow);
    EXPECT_TRUE(alpha.alphaPointsChanged);
    ASSERT_EQ(framework.alphaPoints.size(), 1u);
    EXPECT_EQ(framework.alphaPoints[0].position, c.position);
    // A new alpha point starts fully transparent, unlike a new colour point, whose alpha is 255.
    EXPECT_EQ(framework.alphaPoints[0].alpha, 0);
    EXPECT_EQ(framework.alphaPoints[0].blue, 255);
  }
}

TEST_F(Interaction, LeftPressNearAPointPicksItOtherwiseAddsASortedPoint) {
  struct Case {
    int x;
    bool picks;
    std::vector<int> after;
  } cases[] = {{313, false, {48, 50}}, {314, true, {50}}, {319, true, {50}}, {329, true, {50}}, {330, false, {50, 52}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    framework.restoreDefaults();
    framework.colorPoints = {white(50)};
    mouseEvent(framework, kLeftButton, kButtonDown, c.x, kColorRow);
    EXPECT_EQ(framework.draggingColorPoint, c.picks);
    EXPECT_FLOAT_EQ(framework.dragIndex, c.picks ? 0.0f : -1.0f);
    EXPECT_EQ(positions(framework.colorPoints), c.after);
  }
}

TEST_F(Interaction, DraggingAColourPointIgnoresPositionsOutsideTheBar) {
  struct Case {
    int x;
    // Columns 600 and 40 lie well outside the bar, and the point keeps its 50 instead of being
    // moved to an end. Column 77 is one pixel left of the start and still counts as position 0.
    int position;
  } cases[] = {{440, 75}, {600, 50}, {40, 50}, {78, 0}, {560, 100}, {77, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    framework.restoreDefaults();
    framework.colorPoints = {white(50)};
    mouseEvent(framework, kLeftButton, kButtonDown, 319, kColorRow);
    ASSERT_TRUE(framework.draggingColorPoint);
    motionEvent(framework, c.x, 100); // the row does not matter while dragging
    EXPECT_EQ(framework.colorPoints[0].position, c.position);
    // The mouse position is recorded even when the move itself is ignored.
    EXPECT_EQ(framework.lastMouseX, c.x);
    mouseEvent(framework, kLeftButton, kButtonUp, c.x, 100);
    EXPECT_FALSE(framework.draggingColorPoint);
  }
}

TEST_F(Interaction, DragPastANeighbourKeepsTheIndexAndMovesTheNeighbourNext) {
  framework.alphaPoints = {white(20, 0), white(50, 0)};
  mouseEvent(framework, kLeftButton, kButtonDown, 175, kAlphaRow); // position 20
  ASSERT_TRUE(framework.draggingAlphaPoint);
  motionEvent(framework, 367, kAlphaRow); // position 59: past the neighbour
  // The list is sorted again after the move, so the dragged point is now at index 1 while the drag
  // still holds index 0.
  EXPECT_EQ(positions(framework.alphaPoints), (std::vector<int>{50, 59}));
  motionEvent(framework, 127, kAlphaRow); // position 10: index 0 now names the point at 50
  EXPECT_EQ(positions(framework.alphaPoints), (std::vector<int>{10, 59}));
}

TEST_F(Interaction, RightDragOnAnAlphaPointSetsItsAlphaFromTheRow) {
  struct Case {
    // Only the row decides: 559 and above give 255, 600 and below give 0, and 580, about halfway,
    // gives 125. Rows beyond either end are clamped, not ignored as columns are in a position
    // drag.
    int y;
    int alpha;
  } cases[] = {{559, 255}, {500, 255}, {580, 125}, {600, 0}, {700, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("y = " + std::to_string(c.y));
    framework.restoreDefaults();
    framework.alphaPoints = {white(10, 0), white(50, 0)};
    // A real mouse reports passive motion before the press, so the hover index is set the same way
    // here.
    passiveMotionEvent(framework, 319, kAlphaRow);
    ASSERT_EQ(framework.hoverAlphaIndex, 1);
    mouseEvent(framework, kRightButton, kButtonDown, 319, kAlphaRow);
    ASSERT_TRUE(framework.editingAlphaValue);
    // Column 900 is outside the window; the edit goes on there and leaves the position at 50.
    const InputEffect effect = motionEvent(framework, 900, c.y);
    EXPECT_TRUE(effect.alphaPointsChanged);
    EXPECT_EQ(framework.alphaPoints[1].alpha, c.alpha);
    EXPECT_EQ(framework.alphaPoints[1].position, 50);
    EXPECT_EQ(framework.alphaPoints[0].alpha, 0);
    mouseEvent(framework, kRightButton, kButtonUp, 900, c.y);
    EXPECT_FALSE(framework.editingAlphaValue);
  }
}

// The cases run on the same state without a restore, so a point added or a flag set by one would
// also show in those after it. Column 150 is near position 15, far from the points at 50.
TEST_F(Interaction, PressesThatDoNothing) {
  framework.colorPoints = {white(50)};
  framework.alphaPoints = {white(50, 0)};
  struct Case {
    const char* name;
    int button, x, y;
  } cases[] = {{"right press in the colour bar away from a point", kRightButton, 150, kColorRow},
               {"right press in the alpha bar away from a point", kRightButton, 150, kAlphaRow},
               {"right press outside the bars", kRightButton, 400, 200},
               {"middle press in the colour bar", 1, 150, kColorRow},
               {"middle press outside the bars", 1, 400, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InputEffect effect = mouseEvent(framework, c.button, kButtonDown, c.x, c.y);
    EXPECT_FALSE(effect.colorPointsChanged || effect.alphaPointsChanged);
    EXPECT_EQ(framework.colorPoints.size(), 1u);
    EXPECT_EQ(framework.alphaPoints.size(), 1u);
    EXPECT_FALSE(framework.panning || framework.editingAlphaValue || framework.draggingColorPoint ||
                 framework.draggingAlphaPoint);
  }
}

TEST_F(Interaction, RightPressOnAColourPointAsksTheChooserStartingFromBlack) {
  framework.colorPoints = {white(20), white(50)};
  // Static because chooseColor takes a plain function, so the lambda cannot capture; it reaches
  // these two without one.
  static int offered[3];
  static bool confirm;
  chooseColor = [](int rgb[3]) {
    for (int i = 0; i < 3; ++i)
      offered[i] = rgb[i];
    // The colour is written even when the answer is no, which shows that a cancelled choice is
    // thrown away by the caller.
    rgb[0] = 255;
    rgb[1] = 0;
    rgb[2] = 300; // out of range: kept to 0..255
    return confirm;
  };

  confirm = false;
  EXPECT_FALSE(mouseEvent(framework, kRightButton, kButtonDown, 319, kColorRow).colorPointsChanged);
  EXPECT_EQ(framework.colorPoints[1].green, 255) << "a cancelled choice leaves the point";

  confirm = true;
  EXPECT_TRUE(mouseEvent(framework, kRightButton, kButtonDown, 319, kColorRow).colorPointsChanged);
  // The point is white, yet the chooser is offered 0, 0, 0: the point's own colour is not handed
  // over.
  EXPECT_EQ(offered[0] + offered[1] + offered[2], 0);
  const ControlPoint& point = framework.colorPoints[1];
  EXPECT_EQ(point.red, 255);
  EXPECT_EQ(point.green, 0);
  EXPECT_EQ(point.blue, 255);
  EXPECT_EQ(point.alpha, 255);
  EXPECT_EQ(framework.colorPoints[0].green, 255);

  // With no chooser set the press must be harmless and leave the colour alone.
  chooseColor = nullptr;
  framework.colorPoints[1].green = 7;
  EXPECT_FALSE(mouseEvent(framework, kRightButton, kButtonDown, 319, kColorRow).colorPointsChanged);
  EXPECT_EQ(framework.colorPoints[1].green, 7);
}

TEST_F(Interaction, PassiveMotionTracksTheHoveredPointOfEachBar) {
  framework.colorPoints = {white(20), white(50)};
  framework.alphaPoints = {white(50, 0)};
  passiveMotionEvent(framework, 319, kColorRow);
  EXPECT_EQ(framework.hoverColorIndex, 1);
  EXPECT_EQ(framework.hoverAlphaIndex, -1);
  passiveMotionEvent(framework, 319, kAlphaRow); // straight down into the alpha bar
  // Inside one bar only that bar's index is updated, so the colour index survives the step into
  // the alpha bar. Leaving both bars resets the two together.
  EXPECT_EQ(framework.hoverColorIndex, 1);
  EXPECT_EQ(framework.hoverAlphaIndex, 0);
  passiveMotionEvent(framework, 200, kAlphaRow);
  EXPECT_EQ(framework.hoverAlphaIndex, -1);
  EXPECT_EQ(framework.hoverColorIndex, 1);
  passiveMotionEvent(framework, 319, kAlphaRow);
  passiveMotionEvent(framework, 319, 300); // out of both bars
  EXPECT_EQ(framework.hoverColorIndex, -1);
  EXPECT_EQ(framework.hoverAlphaIndex, -1);
  passiveMotionEvent(framework, 319, kColorRow);
  passiveMotionEvent(framework, 70, kColorRow); // left of the bars
  EXPECT_EQ(framework.hoverColorIndex, -1);
  EXPECT_EQ(framework.lastMouseX, 70);
  EXPECT_EQ(framework.lastMouseY, kColorRow);

  // Two markers in each bar: the one under the mouse is named, not the first or the last.
  framework.alphaPoints = {white(20, 0), white(50, 0)};
  for (int row : {kColorRow, kAlphaRow}) {
    SCOPED_TRACE(row);
    passiveMotionEvent(framework, 174, row); // position 20
    EXPECT_EQ(row == kColorRow ? framework.hoverColorIndex : framework.hoverAlphaIndex, 0);
    passiveMotionEvent(framework, 319, row); // position 50
    EXPECT_EQ(row == kColorRow ? framework.hoverColorIndex : framework.hoverAlphaIndex, 1);
  }
}

TEST_F(Interaction, DeleteRemovesTheHoveredPointsAndAgainTheOneThatMovedUp) {
  framework.colorPoints = {white(20), white(50), white(80)};
  framework.alphaPoints = {white(30, 0), white(50, 0)};
  passiveMotionEvent(framework, 319, kColorRow);
  passiveMotionEvent(framework, 319, kAlphaRow);
  ASSERT_EQ(framework.hoverColorIndex, 1);
  ASSERT_EQ(framework.hoverAlphaIndex, 1);

  // One key press serves both bars, because both still have a hovered point.
  InputEffect effect = keyEvent(framework, kDeleteKey, false);
  EXPECT_TRUE(effect.colorPointsChanged && effect.alphaPointsChanged);
  EXPECT_EQ(positions(framework.colorPoints), (std::vector<int>{20, 80}));
  EXPECT_EQ(positions(framework.alphaPoints), (std::vector<int>{30}));

  // Index 1 is kept after the first removal. In the colour list it now names the point at 80,
  // which goes next; the alpha list has a single point left, so index 1 is past its end and
  // nothing is removed.
  effect = keyEvent(framework, kDeleteKey, false); // the mouse has not moved
  EXPECT_TRUE(effect.colorPointsChanged);
  EXPECT_FALSE(effect.alphaPointsChanged);
  EXPECT_EQ(positions(framework.colorPoints), (std::vector<int>{20}));
  EXPECT_EQ(positions(framework.alphaPoints), (std::vector<int>{30}));

  effect = keyEvent(framework, kDeleteKey, false);
  EXPECT_FALSE(effect.colorPointsChanged || effect.alphaPointsChanged);
  EXPECT_EQ(framework.colorPoints.size(), 1u);
}

// A load empties both lists but leaves the hover and drag fields; they must not reach the lists.
TEST_F(Interaction, IndicesLeftOverFromALoadDoNothing) {
  // Each index is past the end of its list, so every handler has to check it against the current
  // size before use.
  framework.hoverColorIndex = 2;
  framework.hoverAlphaIndex = 1;
  framework.dragIndex = 3.0f;
  framework.alphaPoints = {white(50, 0)}; // fewer points than the stale indices name

  EXPECT_FALSE(keyEvent(framework, kDeleteKey, false).alphaPointsChanged);
  // The mode flags are set by hand, one at a time, to reach the value edit and the two drags
  // without a press that would refresh the indices.
  framework.editingAlphaValue = true;
  EXPECT_FALSE(motionEvent(framework, 319, 600).alphaPointsChanged);
  EXPECT_EQ(framework.alphaPoints[0].alpha, 0);
  framework.editingAlphaValue = false;
  framework.draggingAlphaPoint = true;
  EXPECT_FALSE(motionEvent(framework, 200, kAlphaRow).alphaPointsChanged);
  framework.draggingAlphaPoint = false;
  framework.draggingColorPoint = true;
  EXPECT_FALSE(motionEvent(framework, 200, kColorRow).colorPointsChanged);
  EXPECT_EQ(positions(framework.alphaPoints), (std::vector<int>{50}));
  EXPECT_TRUE(framework.colorPoints.empty());
}

// Both the control code and the Ctrl flag are required: the code without the flag, or a plain g
// with it, asks for nothing.
TEST_F(Interaction, CtrlGAsksForAScreenshotAndNothingElseDoes) {
  struct Case {
    unsigned char key;
    bool ctrl;
    bool screenshot;
  } cases[] = {{kCtrlG, true, true}, {kCtrlG, false, false}, {'g', false, false}, {'g', true, false}, {8, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + (c.ctrl ? " with Ctrl" : ""));
    EXPECT_EQ(keyEvent(framework, c.key, c.ctrl).screenshot, c.screenshot);
  }
}

TEST_F(Interaction, ArrowKeysZoomByOneAndAHalfOverTheFrameRate) {
  // A step is 1.5 / fps, here 1.5 / 50 = 0.03, so a key handled once a frame changes the zoom by
  // 1.5 a second at any frame rate. Up lowers the zoom and brings the eye closer.
  framework.fps = 50.0;
  specialKeyEvent(framework, kKeyUp);
  EXPECT_FLOAT_EQ(framework.zoom, 0.97f);
  specialKeyEvent(framework, kKeyUp);
  EXPECT_FLOAT_EQ(framework.zoom, 0.94f);
  specialKeyEvent(framework, kKeyDown);
  EXPECT_FLOAT_EQ(framework.zoom, 0.97f);
  specialKeyEvent(framework, 100); // left arrow
  EXPECT_FLOAT_EQ(framework.zoom, 0.97f);
}

TEST_F(Interaction, ZoomStaysAboveItsFloor) {
  // 1.5 / 2 = 0.75, large enough to jump over the floor in a few presses, so the zoom must be
  // stopped at it rather than merely end near it.
  framework.fps = 2.0; // a step of 0.75
  // The floor keeps the eye a tenth beyond the near plane: 1.1 / camera height.
  for (float height : {20.0f, 2.0f}) {
    SCOPED_TRACE(height);
    framework.camera[1] = height;
    framework.zoom = 1.0f;
    for (int i = 0; i < 10; ++i)
      specialKeyEvent(framework, kKeyUp);
    // The floor depends on the camera height: 1.1 / 20 = 0.055 and 1.1 / 2 = 0.55. In both cases
    // the eye ends up 1.1 above the domain.
    EXPECT_FLOAT_EQ(framework.zoom, 1.1f / height);
    EXPECT_GT(framework.zoom * height, static_cast<float>(kNearPlane));
    specialKeyEvent(framework, kKeyDown);
    EXPECT_FLOAT_EQ(framework.zoom, 1.1f / height + 0.75f);
  }
  framework.camera[1] = 20.0f;

  framework.zoom = 0.01f; // set below the floor elsewhere: moving closer does not raise it
  specialKeyEvent(framework, kKeyUp);
  EXPECT_FLOAT_EQ(framework.zoom, 0.01f);
}

TEST_F(Interaction, WithoutAFrameRateArrowKeysAndPanningDoNothing) {
  // The zoom step and the pan distance are divided by the frame rate, so a rate of 0 must be
  // caught before the division.
  framework.fps = 0.0;
  EXPECT_FALSE(specialKeyEvent(framework, kKeyUp).viewChanged);
  EXPECT_FALSE(specialKeyEvent(framework, kKeyDown).viewChanged);
  EXPECT_FLOAT_EQ(framework.zoom, 1.0f);

  mouseEvent(framework, kLeftButton, kButtonDown, 400, 200);
  ASSERT_TRUE(framework.panning);
  motionEvent(framework, 450, 260);
  EXPECT_FLOAT_EQ(framework.camera[0], 0.0f);
  EXPECT_FLOAT_EQ(framework.camera[2], 0.0f);
  // The position is still recorded, so a later move is measured from here and not from where the
  // press was.
  EXPECT_EQ(framework.lastMouseX, 450);
}

TEST_F(Interaction, PanningMovesTheEyeByZoomOverThreeFpsPerPixel) {
  framework.fps = 50.0;
  framework.zoom = 2.0f;
  // Pan distances are measured from the last recorded mouse position; this sets it to 400, 200.
  passiveMotionEvent(framework, 400, 200);
  mouseEvent(framework, kLeftButton, kButtonDown, 400, 200);
  ASSERT_TRUE(framework.panning);
  motionEvent(framework, 430, 185);
  // One pixel moves the eye by 2 / (3 * 50) = 0.0133, so 30 columns give 0.4 and 15 rows upwards
  // give -0.2. The height, camera[1], takes no part.
  EXPECT_NEAR(framework.camera[0], 30 * 2.0 / 150.0, 1e-6);
  EXPECT_NEAR(framework.camera[2], -15 * 2.0 / 150.0, 1e-6);
  EXPECT_FLOAT_EQ(framework.camera[1], 20.0f);
  mouseEvent(framework, kLeftButton, kButtonUp, 430, 185);
  EXPECT_FALSE(framework.panning);
  // After the release motion no longer moves the eye, so camera[0] keeps its 0.4.
  motionEvent(framework, 500, 185);
  EXPECT_NEAR(framework.camera[0], 0.4, 1e-6);
}

// In a larger window the bars are drawn larger; clicks on the drawn places still hit them.
TEST_F(Interaction, LargerWindowMapsClicksToTheBarsAsDrawn) {
  framework.windowWidth = 1024;
  framework.windowHeight = 768;
  const EditorLayout layout = currentLayout(framework);
  // Takes the column from the projection used for drawing, not from the click mapping, so the test
  // fails if the two drift apart.
  auto columnOf = [](int position) {
    return static_cast<int>(std::floor(projectedPixelX(barOffsetX(static_cast<float>(position)), 1024, 768)));
  };
  const int colorRow = static_cast<int>(projectedPixelY((kColorBarLow + kColorBarHigh) / 2, 1024, 768));
  const int alphaRow = (layout.alphaTop + layout.alphaBottom) / 2;

  struct Case {
    int position;
  } cases[] = {{0}, {50}, {100}};
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position));
    framework.colorPoints.clear();
    mouseEvent(framework, kLeftButton, kButtonDown, columnOf(c.position), colorRow);
    // The release ends any drag before the next press, which has to pick the point afresh.
    mouseEvent(framework, kLeftButton, kButtonUp, columnOf(c.position), colorRow);
    ASSERT_EQ(framework.colorPoints.size(), 1u);
    // Truncation may land one short of the drawn place, never further.
    EXPECT_NEAR(framework.colorPoints[0].position, c.position, 1);
    // A second press at the same place picks the new point instead of adding another.
    mouseEvent(framework, kLeftButton, kButtonDown, columnOf(c.position), colorRow);
    EXPECT_TRUE(framework.draggingColorPoint);
    EXPECT_EQ(framework.colorPoints.size(), 1u);
    mouseEvent(framework, kLeftButton, kButtonUp, columnOf(c.position), colorRow);
    // The old fixed 800 x 600 rows would miss: the colour bar is lower in this window.
    EXPECT_FALSE(inColorBar(layout, columnOf(c.position), 530));
  }

  framework.alphaPoints = {white(50, 0)};
  passiveMotionEvent(framework, columnOf(50), alphaRow);
  EXPECT_EQ(framework.hoverAlphaIndex, 0);
  mouseEvent(framework, kRightButton, kButtonDown, columnOf(50), alphaRow);
  // The ends of the alpha range follow the window as well: the layout's opaque row gives 255, and
  // the bottom edge, 768 here, gives 0.
  motionEvent(framework, columnOf(50), layout.alphaOpaqueY);
  EXPECT_EQ(framework.alphaPoints[0].alpha, 255);
  motionEvent(framework, columnOf(50), 768);
  EXPECT_EQ(framework.alphaPoints[0].alpha, 0);
}

// F (or f) and the panel's "Fit" fit the view again at zoom 1; pan and zoom end a fitted view, so
// a resize then keeps them. With fitView off F goes back to the eye above the centre.
TEST_F(Interaction, FFitsTheViewAgainAndPanOrZoomEndAFittedView) {
  framework.fps = 10.0;
  // Set by hand, as no frame is drawn here that would fit the view.
  framework.viewFitted = true;
  specialKeyEvent(framework, kKeyDown);
  EXPECT_FALSE(framework.viewFitted) << "zoomed";
  EXPECT_GT(framework.zoom, 1.0f);
  for (unsigned char key : {'f', 'F'}) {
    SCOPED_TRACE(key);
    framework.zoom = 3.0f;
    framework.fitPending = false;
    EXPECT_TRUE(keyEvent(framework, key, false).viewChanged);
    EXPECT_EQ(framework.zoom, 1.0f);
    // The key resets the zoom at once but only marks the fit as pending.
    EXPECT_TRUE(framework.fitPending);
  }
  framework.viewFitted = true;
  mouseEvent(framework, kLeftButton, kButtonDown, 400, 100);
  motionEvent(framework, 420, 110);
  EXPECT_FALSE(framework.viewFitted) << "panned";
  EXPECT_EQ(keyEvent(framework, 'g', false).viewChanged, false);

  // With fitting off nothing is left pending: the request itself puts the eye back to 0 in x and
  // z, at zoom 1.
  framework.fitView = false;
  framework.fitPending = false;
  framework.camera[0] = 4.0f;
  framework.camera[2] = -2.0f;
  requestFit(framework);
  EXPECT_FALSE(framework.fitPending);
  EXPECT_EQ(framework.camera[0], 0.0f);
  EXPECT_EQ(framework.camera[2], 0.0f);
  EXPECT_EQ(framework.zoom, 1.0f);
}

} // namespace
