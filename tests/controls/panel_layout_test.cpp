// The panel's control table against an independent transcription of the dialog's layout: ids,
// kinds, texts, dialog-unit rectangles and group starts, in tab order. The panel is built from
// the table and the end-to-end tests click where the table says, so a wrong row would otherwise
// pass everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "controls/control_table.h"

namespace {

using K = ControlKind;

// One transcribed row, filled by position in the three tables below. The four rectangle numbers
// are all ints, so swapping fields here or numbers in a row still compiles and shows up only as
// failed comparisons.
struct Expected {
  int id; // 0: the control has no id
  ControlKind kind;
  const char* text;
  int x, y, width, height;
  // Compared with the table's groupStart. In the transcriptions it is true for the labels and for
  // the radio buttons 1048, 1082, 1107, 1118 and 1125.
  bool group;
};

// Transcribed from the dialog's layout, not from controls/control_table.cpp.
const Expected kLayout[] = {
    {2, K::PushButton, "Close", 394, 367, 50, 16, false},
    {1007, K::GroupBox, "load dataset", 7, 6, 240, 94, false},
    {0, K::Label, "Datasets:", 14, 22, 37, 11, true},
    {1014, K::PushButton, "Load", 99, 81, 52, 14, false},
    {1017, K::DatasetList, "", 55, 21, 182, 77, false},
    {1021, K::GroupBox, "Display Window", 7, 107, 240, 82, false},
    {1022, K::Label, "width:", 20, 126, 43, 14, true},
    {1023, K::Label, "height:", 20, 143, 43, 14, true},
    {1024, K::DigitsEdit, "", 67, 123, 35, 15, false},
    {1025, K::DigitsEdit, "", 67, 140, 35, 15, false},
    {1026, K::PushButton, "Apply", 29, 161, 58, 15, false},
    {1027, K::GroupBox, "Output", 7, 343, 240, 39, false},
    {1028, K::OutputBox, "", 13, 350, 226, 26, false},
    {1016, K::CheckBox, "show frames per second", 123, 123, 93, 13, false},
    {1036, K::Trackbar, "", 121, 159, 120, 13, false},
    {0, K::Label, "Zoom:", 124, 147, 63, 11, true},
    {0, K::GroupBox, "Arrow-Plot", 7, 196, 239, 66, false},
    {0, K::GroupBox, "Animation", 7, 273, 239, 66, false},
    {0, K::Label, "Speed:", 15, 307, 36, 12, true},
    {1045, K::Trackbar, "", 56, 307, 179, 13, false},
    {0, K::GroupBox, "Background", 258, 6, 186, 68, false},
    {1046, K::CheckBox, "show background", 271, 20, 112, 13, false},
    {1047, K::CheckBox, "Enable Animation", 15, 284, 67, 11, false},
    {0, K::GroupBox, "Streamlines", 259, 76, 185, 264, false},
    {1050, K::RadioButton, "Euler", 297, 108, 74, 15, false},
    {1051, K::RadioButton, "Runge Kutta", 297, 124, 60, 15, false},
    {1052, K::RadioButton, "Evenly Spaced", 297, 141, 87, 13, false},
    {1059, K::Trackbar, "", 56, 236, 179, 13, false},
    {1053, K::CheckBox, "Show Arrows", 15, 213, 67, 13, false},
    {1054, K::CheckBox, "Show Streamlines", 271, 92, 108, 14, false},
    {0, K::Label, "Arrowsize:", 15, 237, 39, 12, true},
    {1056, K::DigitsEdit, "", 212, 40, 25, 14, false},
    {0, K::Label, "Texturesize of the backgroundimages:", 14, 43, 153, 12, true},
    {1057, K::CheckBox, "Dataset contains an equidistant grid", 15, 58, 221, 14, false},
    {1058, K::DigitsEdit, "", 174, 40, 25, 14, false},
    {0, K::Label, "X", 203, 43, 8, 10, true},
    {1065, K::RadioButton, "f1", 337, 170, 29, 14, false},
    {1067, K::RadioButton, "f2", 370, 170, 48, 13, false},
    {1048, K::RadioButton, "Pressure", 291, 36, 78, 15, true},
    {1049, K::RadioButton, "Temperature", 291, 51, 78, 15, false},
    {1060, K::DigitsEdit, "", 158, 210, 21, 15, false},
    {0, K::Label, "Number of Arrows:", 91, 214, 65, 12, true},
    {1061, K::DigitsEdit, "", 190, 210, 21, 15, false},
    {0, K::Label, "X", 182, 212, 8, 13, true},
    {1062, K::DecimalEdit, "", 323, 285, 30, 14, false},
    {1063, K::Trackbar, "", 320, 301, 37, 12, false},
    {0, K::Label, "dsep:", 276, 285, 29, 12, true},
    {0, K::Label, "dtest:", 276, 301, 29, 12, true},
    {1064, K::PushButton, "Calculate", 286, 317, 53, 15, false},
    {1066, K::RadioButton, "texture generation", 312, 158, 77, 9, false},
    {1068, K::RadioButton, "tapering", 312, 185, 70, 15, false},
    {1069, K::RadioButton, "glyph mapping", 312, 207, 76, 9, false},
    {1070, K::RadioButton, "normal Lines", 312, 226, 51, 9, false},
    {1071, K::PushButton, "...", 373, 223, 22, 14, false},
    {1072, K::Trackbar, "", 271, 266, 118, 13, false},
    {0, K::Label, "Properties for evenly spaced Streamlines:", 274, 249, 139, 11, true},
};

// Rows are matched by position and not by id, because many labels share the id 0 and the order
// itself is under test. One missing or extra row therefore makes the rows after it fail too; the
// first failure reported is the one to look at.
TEST(PanelLayout, TheTableHoldsTheDialogsControlsInTabOrder) {
  // The dialog's controls come first, in its tab order; what this panel adds (the progress bar,
  // the line steps, the colour controls) follows them.
  std::vector<const ControlDef*> rows;
  // The progress bar has no row in the transcription. Left in, it could shift the rows behind it
  // by one against kLayout.
  for (const ControlDef& item : panelControls()) {
    if (item.kind != ControlKind::ProgressBar)
      rows.push_back(&item);
  }
  // Rows may follow the dialog's, so the count is only a lower bound. It has to be an ASSERT: with
  // fewer rows the loop would index past the end of the vector.
  ASSERT_GE(rows.size(), std::size(kLayout));
  for (std::size_t k = 0; k < std::size(kLayout); ++k) {
    const Expected& e = kLayout[k];
    const ControlDef& row = *rows[k];
    // The position is part of the trace because the text and id do not identify a row: there are
    // two "X" labels with id 0, for instance.
    SCOPED_TRACE("row " + std::to_string(k) + " \"" + e.text + "\" id " + std::to_string(e.id));
    EXPECT_EQ(row.id, e.id);
    EXPECT_EQ(row.kind, e.kind);
    // Both sides are C strings from different tables, so their characters are compared; EXPECT_EQ
    // would compare the two addresses.
    EXPECT_STREQ(row.text, e.text);
    EXPECT_EQ(row.rect.x, e.x);
    EXPECT_EQ(row.rect.y, e.y);
    EXPECT_EQ(row.rect.width, e.width);
    EXPECT_EQ(row.rect.height, e.height);
    EXPECT_EQ(row.groupStart, e.group);
  }
}

// The "Particles" column right of the "Colours" group and the FTLE choice in the "Background"
// group, in table order from the column's frame, transcribed from their layout.
const Expected kParticles[] = {
    {1100, K::GroupBox, "Particles", 600, 6, 160, 334, false},
    {1101, K::CheckBox, "show particles", 608, 20, 80, 13, false},
    {0, K::Label, "count:", 608, 38, 26, 12, true},
    {1102, K::DigitsEdit, "", 636, 35, 44, 14, false},
    {0, K::Label, "age:", 608, 54, 26, 12, true},
    {1103, K::DigitsEdit, "", 636, 51, 30, 14, false},
    {0, K::Label, "trail:", 672, 54, 22, 12, true},
    {1104, K::DigitsEdit, "", 696, 51, 22, 14, false},
    {1105, K::CheckBox, "show pathlines", 608, 70, 80, 13, false},
    {1106, K::CheckBox, "show streaklines", 608, 84, 80, 13, false},
    {0, K::Label, "seeds:", 608, 102, 26, 12, true},
    {1107, K::RadioButton, "rake", 636, 100, 36, 13, true},
    {1108, K::RadioButton, "clicked", 676, 100, 46, 13, false},
    {0, K::Label, "from:", 608, 119, 24, 12, true},
    {1109, K::DecimalEdit, "", 636, 116, 38, 14, false},
    {1110, K::DecimalEdit, "", 678, 116, 38, 14, false},
    {0, K::Label, "to:", 608, 135, 24, 12, true},
    {1111, K::DecimalEdit, "", 636, 132, 38, 14, false},
    {1112, K::DecimalEdit, "", 678, 132, 38, 14, false},
    {0, K::Label, "count:", 608, 151, 26, 12, true},
    {1113, K::DigitsEdit, "", 636, 148, 30, 14, false},
    {1114, K::PushButton, "Clear clicked", 672, 147, 62, 15, false},
    {0, K::Label, "start:", 608, 171, 24, 12, true},
    {1115, K::DecimalEdit, "", 636, 168, 38, 14, false},
    {0, K::Label, "end:", 678, 171, 18, 12, true},
    {1116, K::DecimalEdit, "", 698, 168, 38, 14, false},
    {0, K::Label, "release every:", 608, 187, 56, 12, true},
    {1117, K::DecimalEdit, "", 666, 184, 38, 14, false},
    {0, K::Label, "FTLE:", 608, 204, 24, 12, true},
    {1118, K::RadioButton, "forward", 636, 202, 44, 13, true},
    {1119, K::RadioButton, "backward", 682, 202, 52, 13, false},
    {0, K::Label, "duration:", 608, 221, 36, 12, true},
    {1120, K::DecimalEdit, "", 648, 218, 38, 14, false},
    {0, K::Label, "lattice:", 608, 237, 36, 12, true},
    {1121, K::DecimalEdit, "", 648, 234, 54, 14, false},
    {0, K::Label, "tolerance:", 608, 257, 40, 12, true},
    {1122, K::DecimalEdit, "", 650, 254, 44, 14, false},
    {0, K::Label, "RK4 step:", 608, 273, 40, 12, true},
    {1123, K::DecimalEdit, "", 650, 270, 44, 14, false},
    {1124, K::PushButton, "Apply", 608, 290, 50, 15, false},
    {1125, K::RadioButton, "FTLE", 372, 36, 60, 15, true},
};

// The groups this panel adds right of the dialog, in tab order after the progress bar, the line
// steps and "Cancel": the colours, then the movie below them.
const Expected kAdded[] = {
    {1080, K::GroupBox, "Colours", 452, 6, 140, 240, false},
    {1081, K::CheckBox, "show legend", 462, 20, 120, 13, false},
    {0, K::Label, "Range of the colour bar:", 462, 38, 125, 11, true},
    {1082, K::RadioButton, "per time step", 468, 50, 110, 13, true},
    {1083, K::RadioButton, "whole dataset", 468, 64, 110, 13, false},
    {1084, K::RadioButton, "fixed", 468, 78, 110, 13, false},
    {0, K::Label, "min:", 468, 98, 22, 12, true},
    {1085, K::DecimalEdit, "", 492, 96, 60, 14, false},
    {0, K::Label, "max:", 468, 115, 22, 12, true},
    {1086, K::DecimalEdit, "", 492, 113, 60, 14, false},
    {1087, K::PushButton, "Use range", 492, 132, 60, 15, false},
    {0, K::Label, "Colour map:", 462, 156, 100, 11, true},
    {1088, K::Choice, "", 462, 168, 120, 14, false},
    {1089, K::CheckBox, "show probe", 462, 190, 120, 13, false},
    {0, K::Label, "Transfer functions:", 462, 210, 120, 11, true},
    {1090, K::PushButton, "Save...", 462, 223, 55, 15, false},
    {1091, K::PushButton, "Load...", 527, 223, 55, 15, false},
    {1092, K::GroupBox, "Movie", 452, 250, 140, 88, false},
    {0, K::Label, "Frames per second:", 462, 266, 80, 12, true},
    {1093, K::DigitsEdit, "", 546, 264, 36, 14, false},
    {1094, K::PushButton, "Record...", 462, 283, 55, 15, false},
    {1095, K::PushButton, "Stop", 527, 283, 55, 15, false},
    {1096, K::Label, "No movie is being recorded.", 462, 303, 120, 30, true},
};

// The first loop ties the table to kAdded row by row. The second then works on kAdded alone and
// checks that the transcribed rectangles make sense together, so a layout change has to satisfy
// both.
TEST(PanelLayout, TheAddedGroupsFollowInTabOrderInsideTheirFrames) {
  const std::vector<ControlDef>& table = panelControls();
  // An iterator is needed here and not just the control, since the rows after 1080 are reached by
  // counting on from it. The group may move within the table, but its rows must stay contiguous.
  const auto first = std::find_if(table.begin(), table.end(), [](const ControlDef& item) { return item.id == 1080; });
  ASSERT_NE(first, table.end());
  // Counts the rows from 1080 to the end of the table, so that first + k below stays inside it.
  ASSERT_GE(static_cast<std::size_t>(table.end() - first), std::size(kAdded));
  for (std::size_t k = 0; k < std::size(kAdded); ++k) {
    const Expected& e = kAdded[k];
    const ControlDef& row = *(first + static_cast<std::ptrdiff_t>(k));
    SCOPED_TRACE("added row " + std::to_string(k) + " \"" + e.text + "\" id " + std::to_string(e.id));
    EXPECT_EQ(row.id, e.id);
    EXPECT_EQ(row.kind, e.kind);
    EXPECT_STREQ(row.text, e.text);
    EXPECT_EQ(row.rect.x, e.x);
    EXPECT_EQ(row.rect.y, e.y);
    EXPECT_EQ(row.rect.width, e.width);
    EXPECT_EQ(row.rect.height, e.height);
    EXPECT_EQ(row.groupStart, e.group);
  }
  // Each control lies inside the frame it follows; the frames do not overlap and stay on the panel.
  const Expected* frame = nullptr;
  // The order of kAdded carries meaning here: a group box becomes the current frame, and the rows
  // up to the next group box are measured against it. The first entry must be a group box, or
  // frame would still be null when the trace below reads its text.
  for (const Expected& e : kAdded) {
    if (e.kind == K::GroupBox) {
      if (frame != nullptr) {
        // Only vertical separation is accepted, since the frames are stacked: "Colours" ends at 6
        // + 240 = 246 and "Movie" starts at 250.
        EXPECT_LT(frame->y + frame->height, e.y) << e.text << " starts below " << frame->text;
      }
      frame = &e;
      EXPECT_LE(e.x + e.width, kPanelWidthUnits);
      // A frame is not tested against itself; the strict check of the top edge below would fail
      // for it.
      continue;
    }
    SCOPED_TRACE(std::string(e.text) + " id " + std::to_string(e.id) + " in " + frame->text);
    EXPECT_GE(e.x, frame->x);
    EXPECT_GT(e.y, frame->y);
    // For "Load..." this gives 527 + 55 = 582 against the frame's right edge at 452 + 140 = 592.
    EXPECT_LE(e.x + e.width, frame->x + frame->width);
    // The lowest control is the movie's status label, which ends at 303 + 30 = 333, above the
    // frame's bottom at 250 + 88 = 338.
    EXPECT_LE(e.y + e.height, frame->y + frame->height);
  }
}

// Three checks build on each other: the table equals kParticles, each transcribed rectangle lies
// in its region, and the controls keep clear of one another. The last two use the transcription,
// which the first has compared with the table.
TEST(PanelLayout, TheParticlesColumnAndTheFtleChoiceKeepToTheirRegions) {
  const std::vector<ControlDef>& table = panelControls();
  const auto first = std::find_if(table.begin(), table.end(), [](const ControlDef& row) { return row.id == 1100; });
  ASSERT_NE(first, table.end());
  ASSERT_GE(static_cast<std::size_t>(table.end() - first), std::size(kParticles));
  for (std::size_t k = 0; k < std::size(kParticles); ++k) {
    const Expected& e = kParticles[k];
    const ControlDef& row = *(first + static_cast<std::ptrdiff_t>(k));
    SCOPED_TRACE("row " + std::to_string(k) + " \"" + e.text + "\" id " + std::to_string(e.id));
    EXPECT_EQ(row.id, e.id);
    EXPECT_EQ(row.kind, e.kind);
    EXPECT_STREQ(row.text, e.text);
    EXPECT_EQ(row.rect.x, e.x);
    EXPECT_EQ(row.rect.y, e.y);
    EXPECT_EQ(row.rect.width, e.width);
    EXPECT_EQ(row.rect.height, e.height);
    EXPECT_EQ(row.groupStart, e.group);
    // The column in its region; the FTLE choice in the free part of the "Background" group.
    const bool ftle = e.id == 1125;
    // The bounds are inclusive, and the column's frame fills its region exactly: 600 + 160 = 760
    // and 6 + 334 = 340. The FTLE button is the last row of kParticles but sits elsewhere, from
    // 372 to 432 across, just right of "Pressure" and "Temperature", which end at 291 + 78 = 369.
    EXPECT_GE(e.x, ftle ? 372 : 600);
    EXPECT_LE(e.x + e.width, ftle ? 440 : 760);
    EXPECT_GE(e.y, ftle ? 20 : 6);
    EXPECT_LE(e.y + e.height, ftle ? 66 : 340);
  }
  // No control of the column overlaps another (the frame holds them all).
  for (std::size_t a = 1; a < std::size(kParticles); ++a) {
    // Starting at a + 1 takes each pair once and never compares a control with itself.
    for (std::size_t b = a + 1; b < std::size(kParticles); ++b) {
      const Expected &p = kParticles[a], &q = kParticles[b];
      // Two rectangles are apart if one ends before the other begins along either axis; touching
      // edges count as apart. The two "from:" boxes are separated across, 636 + 38 = 674 against
      // 678, and the first of them is separated from the "to:" box below it downwards, 116 + 14 =
      // 130 against 132.
      const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y || q.y + q.height <= p.y;
      EXPECT_TRUE(apart) << p.text << " (" << p.id << ") overlaps " << q.text << " (" << q.id << ")";
    }
  }
  // 760 is the right limit of the column's region used above, so the panel has to be at least that
  // wide.
  EXPECT_LE(760, kPanelWidthUnits);
}

TEST(PanelLayout, RadioGroupsAreTheDialogsFour) {
  // The ids of a group need not be consecutive: 1067 belongs with 1065, although 1066 between them
  // starts the group of the drawing styles.
  const std::vector<std::vector<int>> groups = {
      {1050, 1051, 1052}, {1065, 1067}, {1048, 1049}, {1066, 1068, 1069, 1070}};
  std::vector<int> seen;
  for (const std::vector<int>& group : groups) {
    const int number = findControl(group.front())->radioGroup;
    EXPECT_GT(number, 0);
    for (int id : group) {
      SCOPED_TRACE(id);
      ASSERT_NE(findControl(id), nullptr);
      EXPECT_EQ(findControl(id)->radioGroup, number);
    }
    // Checked before the number is added to seen; afterwards the group would find its own number
    // and fail.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), number), 0) << "two groups share number " << number;
    seen.push_back(number);
  }
  int radios = 0;
  // The comparison adds 1 for each radio button that carries one of the four numbers, which gives
  // 3 + 2 + 2 + 4 = 11. Buttons of the added groups must use other numbers: if the "FTLE" choice
  // 1125 took the number of "Pressure" and "Temperature", the sum would be 12.
  for (const ControlDef& item : panelControls())
    radios += item.kind == ControlKind::RadioButton && std::count(seen.begin(), seen.end(), item.radioGroup) > 0;
  EXPECT_EQ(radios, 11) << "no other button joined the four groups";
}

} // namespace
