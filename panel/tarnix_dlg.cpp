#include "panel/tarnix_dlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/progress.h"
#include "colormap/background.h"
#include "compute/arrow_lattice.h"
#include "compute/step_schedule.h"
#include "controls/dataset_list.h"
#include "controls/dataset_load.h"
#include "controls/flow_controls.h"
#include "controls/spacing_check.h"
#include "controls/stdout_redirect.h"
#include "dataset/dataset.h"
#include "display/background_rebuild.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/movie_recording.h"
#include "display/recompute.h"
#include "gpu/gl_limits.h"
#include "panel/about_dlg.h"
#include "state/interaction.h"
#include "streamlines/compute_streamlines.h"

static bool chooseMarkerColor(int rgb[3]);

namespace {

// The panel that receives progress and frame-to-frame pumping; there is only ever one.
CTarnixDlg* activePanel = nullptr;

// Before the display exists no GL context can be asked for its largest texture; every desktop
// driver of the last decade offers at least this, and it keeps the background images (two float
// RGB images of this size) within reach of the memory of a desktop machine.
constexpr int kTextureSizeBeforeDisplay = 8192;

Fl_Widget* makeWidget(int x, int y, int w, int h, const ControlDef& item);

// A group box as the dialog manager draws it: an engraved frame with its caption on the top line.
class GroupFrame : public Fl_Box {
public:
  GroupFrame(int x, int y, int w, int h, const char* text) : Fl_Box(x, y, w, h, text) { box(FL_NO_BOX); }

  void draw() override {
    fl_font(labelfont(), labelsize());
    int captionHeight = fl_height();
    int top = y() + captionHeight / 2;
    fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), color());
    if (label() != nullptr && *label() != '\0') {
      int tw = 0;
      int th = 0;
      fl_measure(label(), tw, th, 0);
      fl_color(color());
      fl_rectf(x() + 6, y(), tw + 6, captionHeight);
      fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
      fl_draw(label(), x() + 9, y(), tw, captionHeight, FL_ALIGN_LEFT, nullptr, 0);
    }
  }
};

// An edit box that takes digits only, as typed or pasted; control keys pass.
class DigitsInput : public Fl_Int_Input {
public:
  DigitsInput(int x, int y, int w, int h) : Fl_Int_Input(x, y, w, h) {}

  int handle(int event) override {
    bool typed = event == FL_KEYBOARD && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
    if ((typed || event == FL_PASTE) && !onlyDigitsOrControls(Fl::event_text(), Fl::event_length())) {
      fl_beep(FL_BEEP_ERROR);
      return 1;
    }
    return Fl_Int_Input::handle(event);
  }

private:
  static bool onlyDigitsOrControls(const char* text, int length) {
    for (int k = 0; k < length; ++k) {
      unsigned char c = static_cast<unsigned char>(text[k]);
      bool control = c < 32 || c == 127;
      if (!control && (c < '0' || c > '9'))
        return false;
    }
    return true;
  }
};

PixelRect pixelsOf(const ControlDef& item) {
  DialogRect rect = item.rect;
  if (item.kind == ControlKind::DatasetList)
    rect.height = kClosedListHeightUnits;
  return dialogToPixels(rect);
}

Fl_Widget* makeWidget(int x, int y, int w, int h, const ControlDef& item) {
  switch (item.kind) {
  case ControlKind::PushButton:
    return new Fl_Button(x, y, w, h, item.text);
  case ControlKind::GroupBox:
    return new GroupFrame(x, y, w, h, item.text);
  case ControlKind::Label: {
    auto* box = new Fl_Box(x, y, w, h, item.text);
    box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    // The dialog font is narrower than FLTK's Helvetica: a label that would run into the
    // control beside it is set a size smaller.
    int size = FL_NORMAL_SIZE;
    fl_font(box->labelfont(), size);
    while (size > 8 && fl_width(item.text) > w)
      fl_font(box->labelfont(), --size);
    box->labelsize(size);
    return box;
  }
  case ControlKind::DatasetList: {
    auto* list = new Fl_Choice(x, y, w, h);
    list->down_box(FL_BORDER_BOX);
    return list;
  }
  case ControlKind::Choice:
    return ColourGroup::makeColormapChoice(x, y, w, h);
  case ControlKind::OptionChoice: {
    auto* choice = new Fl_Choice(x, y, w, h);
    choice->down_box(FL_BORDER_BOX);
    choice->add(item.text); // "off|on": two entries
    choice->value(0);
    return choice;
  }
  case ControlKind::DigitsEdit:
    return new DigitsInput(x, y, w, h);
  case ControlKind::DecimalEdit:
    return new Fl_Input(x, y, w, h);
  case ControlKind::OutputBox: {
    auto* output = new Fl_Text_Display(x, y, w, h);
    output->buffer(new Fl_Text_Buffer);
    output->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    output->textsize(FL_NORMAL_SIZE - 1);
    output->scrollbar_width(14);
    return output;
  }
  case ControlKind::CheckBox:
    return new Fl_Check_Button(x, y, w, h, item.text);
  case ControlKind::RadioButton: {
    auto* radio = new Fl_Round_Button(x, y, w, h, item.text);
    radio->type(FL_RADIO_BUTTON);
    radio->visible_focus(0); // radio buttons are no tab stops
    return radio;
  }
  case ControlKind::Trackbar: {
    auto* slider = new Fl_Slider(x, y, w, h);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->box(FL_FLAT_BOX);
    slider->bounds(item.low, item.high);
    slider->step(1);
    return slider;
  }
  case ControlKind::ProgressBar: {
    auto* progress = new Fl_Progress(x, y, w, h);
    // A light bar, so the dark text over it stays readable on both sides of the edge.
    progress->selection_color(fl_rgb_color(140, 175, 230));
    progress->color(FL_WHITE);
    progress->labelsize(FL_NORMAL_SIZE - 1);
    progress->labelcolor(FL_BLACK);
    progress->hide();
    return progress;
  }
  }
  return nullptr;
}

void panelProgress(const char* stage, int done, int total) {
  if (activePanel != nullptr)
    activePanel->showProgress(stage, done, total);
}

void panelStepProgress(const char* stage, int done, int total, bool running) {
  if (activePanel != nullptr)
    activePanel->showStepProgress(stage, done, total, running);
}

void pumpPanel() {
  if (activePanel != nullptr)
    activePanel->betweenFrames();
}

// Whatever the panel handles may change what the display shows: the display draws again.
int dispatchPanelEvent(int event, Fl_Window* window) {
  requestFrame();
  return Fl::handle_(event, window);
}

bool isInteractive(ControlKind kind) {
  return kind != ControlKind::GroupBox && kind != ControlKind::Label && kind != ControlKind::OutputBox &&
         kind != ControlKind::ProgressBar;
}

} // namespace

CTarnixDlg::CTarnixDlg()
    : Fl_Double_Window(dialogToPixels({0, 0, kPanelWidthUnits, kPanelHeightUnits}).width,
                       dialogToPixels({0, 0, kPanelWidthUnits, kPanelHeightUnits}).height, "Tarnix") {
  build();
  end();
  callback(windowCallback);
  activePanel = this;
  Fl::event_dispatch(dispatchPanelEvent);
}

CTarnixDlg::~CTarnixDlg() {
  if (activePanel == this)
    activePanel = nullptr;
  if (framework.controlPanel == this)
    framework.controlPanel = nullptr;
  setProgressSink(nullptr);
  setStepProgressSink(nullptr);
  setIdlePump(nullptr);
  Fl::event_dispatch(nullptr);
  chooseColor = nullptr;
}

void CTarnixDlg::build() {
  const std::vector<ControlDef>& table = panelControls();
  Fl_Group* radioGroup = nullptr;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const ControlDef& item = table[k];
    // The buttons of one radio group follow each other in the table; they share an Fl_Group
    // spanning them, which makes FLTK clear the others when one is selected.
    if (item.kind == ControlKind::RadioButton && radioGroup == nullptr) {
      int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
      for (std::size_t m = k; m < table.size() && table[m].radioGroup == item.radioGroup; ++m) {
        PixelRect r = pixelsOf(table[m]);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
      }
      radioGroup = new Fl_Group(left, top, right - left, bottom - top);
      radioGroup->box(FL_NO_BOX);
    }
    PixelRect r = pixelsOf(item);
    Fl_Widget* widget = makeWidget(r.x, r.y, r.width, r.height, item);
    if (item.kind != ControlKind::Label && item.kind != ControlKind::ProgressBar)
      widget->labelsize(FL_NORMAL_SIZE);
    bound_.push_back({&item, widget});
    if (item.kind == ControlKind::DatasetList)
      datasetList_ = static_cast<Fl_Choice*>(widget);
    if (item.kind == ControlKind::OutputBox) {
      output_ = static_cast<Fl_Text_Display*>(widget);
      outputBuffer_ = output_->buffer();
    }
    if (item.kind == ControlKind::ProgressBar)
      progress_ = static_cast<Fl_Progress*>(widget);
    if (item.effect == Effect::Cancel) {
      cancel_ = widget;
      widget->hide();
    }

    if (isInteractive(item.kind) && item.kind != ControlKind::DatasetList) {
      widget->callback(controlCallback, const_cast<ControlDef*>(&item));
      switch (item.kind) {
      case ControlKind::Trackbar:
        widget->when(FL_WHEN_RELEASE);
        break; // on mouse release
      case ControlKind::DigitsEdit:
      case ControlKind::DecimalEdit:
        // A value is checked once it is complete: on Enter or when the box is left (which a
        // click on a button does first), never keystroke by keystroke.
        widget->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
        break;
      default:
        widget->when(FL_WHEN_RELEASE_ALWAYS);
        break; // every click
      }
    }
    bool lastOfRadioGroup =
        radioGroup != nullptr && (k + 1 == table.size() || table[k + 1].radioGroup != item.radioGroup);
    if (lastOfRadioGroup) {
      radioGroup->end();
      radioGroup = nullptr;
    }
  }
  // The line under "Record..." names the file being recorded: wrapped on its two lines, and cut
  // at the frame's edge when a name is longer.
  if (Fl_Widget* status = control(kMovieStatusId))
    status->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
  showMovieState(); // "Stop" waits for a recording
}

Fl_Widget* CTarnixDlg::control(int id) const {
  for (const Bound& b : bound_) {
    if (b.item->id == id && id != 0)
      return b.widget;
  }
  return nullptr;
}

void CTarnixDlg::applyControlDefaults() {
  if (defaultsApplied_ || framework.displayReady)
    return;
  defaultsApplied_ = true;
  framework.controlPanel = this;
  fillDatasetList(framework);
  datasetList_->clear();
  for (const DatasetEntry& entry : framework.datasetEntries) {
    // Added under a placeholder and then named directly, so '/', '\\' and '_' in a name are
    // not read as menu syntax; '&' is doubled so it shows as itself.
    int index = datasetList_->add("x");
    std::string shown;
    for (char c : entry.name) {
      shown += c;
      if (c == '&')
        shown += '&';
    }
    datasetList_->replace(index, shown.c_str());
  }
  datasetList_->value(-1);
  for (const Bound& b : bound_)
    showValue(*b.item, b.widget, valueFromFramework(framework, *b.item));
  showLog(framework.logText);
  setProgressSink(panelProgress);
  setStepProgressSink(panelStepProgress);
  chooseColor = chooseMarkerColor;
}

void CTarnixDlg::showLog(const std::string& text) {
  if (outputBuffer_ == nullptr)
    return;
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    if (c != '\r')
      shown += c;
  }
  outputBuffer_->text(shown.c_str());
  // Newest message first: show the top of the log.
  output_->insert_position(0);
  output_->scroll(1, 0);
  output_->redraw();
}

int CTarnixDlg::handle(int event) {
  if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
    OnContextMenu();
    return 1;
  }
  return Fl_Double_Window::handle(event);
}

void CTarnixDlg::OnContextMenu() {
  static const Fl_Menu_Item items[] = {{"&Info über Tarnix...", 0, nullptr, nullptr, 0, 0, 0, 0, 0},
                                       {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}};
  const Fl_Menu_Item* picked = items->popup(Fl::event_x(), Fl::event_y());
  if (picked == &items[0])
    CAboutDlg::DoModal();
}

void CTarnixDlg::controlCallback(Fl_Widget* widget, void* data) {
  auto* dlg = static_cast<CTarnixDlg*>(widget->window());
  const auto& item = *static_cast<const ControlDef*>(data);
  switch (item.effect) {
  case Effect::Load:
    dlg->OnLoad();
    break;
  case Effect::Close:
    dlg->OnClose();
    break;
  case Effect::Apply:
    dlg->OnApply();
    break;
  case Effect::Calculate:
    dlg->OnCalculate();
    break;
  case Effect::ChooseColor:
    dlg->OnChooseColor();
    break;
  case Effect::Cancel:
    dlg->OnCancel();
    break;
  case Effect::ApplyRange:
    dlg->applyColourEffect(dlg->colours_.applyRange(static_cast<Fl_Input*>(dlg->control(kRangeMinId))->value(),
                                                    static_cast<Fl_Input*>(dlg->control(kRangeMaxId))->value()));
    break;
  case Effect::ChooseColormap:
    dlg->colours_.chooseColormap(widget);
    break;
  case Effect::SaveTransfer:
    dlg->colours_.saveTransfer();
    break;
  case Effect::LoadTransfer:
    dlg->colours_.loadTransfer();
    break;
  case Effect::RecordMovie:
    dlg->OnRecordMovie();
    break;
  case Effect::StopMovie:
    dlg->OnStopMovie();
    break;
  case Effect::Fit:
    requestFit(framework);
    break;
  case Effect::ReadByCalculate:
    dlg->OnSpacingChanged(false);
    break;
  case Effect::ApplyFlow:
    dlg->OnApplyFlow();
    break;
  case Effect::ClearSeeds:
    framework.clickedSeeds.clear();
    break;
  default: {
    const int lineSteps = framework.lineSteps;
    dlg->onControlChanged(item, widget);
    if (item.intField == &Framework::rangeMode)
      dlg->applyColourEffect(dlg->colours_.rangeChanged());
    if (item.id == kBackgroundMeshId)
      dlg->OnBackgroundKindChanged();
    if (item.intField == &Framework::backgroundChannel)
      dlg->OnScalarChosen();
    if (item.id == kLineStepsId && framework.lineSteps != lineSteps)
      dlg->OnSpacingChanged(true);
    break;
  }
  }
}

void CTarnixDlg::windowCallback(Fl_Widget* widget, void*) {
  // Escape and the window's close box end the program as "Close" does.
  static_cast<CTarnixDlg*>(widget)->OnClose();
}

ControlValue CTarnixDlg::readControl(const ControlDef& item, Fl_Widget* widget) const {
  ControlValue value;
  switch (item.kind) {
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    value.on = static_cast<Fl_Button*>(widget)->value() != 0;
    break;
  case ControlKind::Trackbar:
    value.position = static_cast<int>(static_cast<Fl_Slider*>(widget)->value());
    break;
  case ControlKind::DigitsEdit:
  case ControlKind::DecimalEdit:
    value.text = static_cast<Fl_Input*>(widget)->value();
    break;
  case ControlKind::Choice:
    value.text = ColourGroup::colormapChoiceValue(widget);
    break;
  case ControlKind::OptionChoice:
    value.on = static_cast<Fl_Choice*>(widget)->value() == 1;
    break;
  default:
    break;
  }
  return value;
}

void CTarnixDlg::showValue(const ControlDef& item, Fl_Widget* widget, const ControlValue& value) {
  switch (item.kind) {
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    // Setting the value does not run the handler; radio groups hold one selected button.
    if (item.kind == ControlKind::RadioButton && value.on)
      static_cast<Fl_Button*>(widget)->setonly();
    else
      static_cast<Fl_Button*>(widget)->value(value.on ? 1 : 0);
    break;
  case ControlKind::Trackbar:
    static_cast<Fl_Slider*>(widget)->value(value.position);
    break;
  case ControlKind::DigitsEdit:
  case ControlKind::DecimalEdit:
    static_cast<Fl_Input*>(widget)->value(value.text.c_str());
    break;
  case ControlKind::Choice:
    ColourGroup::showColormapChoice(widget, value.text);
    break;
  case ControlKind::OptionChoice:
    static_cast<Fl_Choice*>(widget)->value(value.on ? 1 : 0);
    break;
  default:
    break;
  }
}

void CTarnixDlg::showFrameworkValue(int id) {
  for (const Bound& b : bound_) {
    if (b.item->id == id)
      showValue(*b.item, b.widget, valueFromFramework(framework, *b.item));
  }
}

DisplayLimits CTarnixDlg::currentLimits() const {
  DisplayLimits limits;
  limits.maxWindowWidth = Fl::w();
  limits.maxWindowHeight = Fl::h();
  limits.maxTextureSize = kTextureSizeBeforeDisplay;
  limits.maxArrowCount = kMaxArrowsPerAxis;
  if (framework.displayReady && framework.windowId > 0) {
    GlLimits gl = displayGlLimits();
    if (gl.maxTextureSize > 0)
      limits.maxTextureSize = gl.maxTextureSize;
    if (gl.maxViewportWidth > 0)
      limits.maxWindowWidth = std::min(limits.maxWindowWidth, gl.maxViewportWidth);
    if (gl.maxViewportHeight > 0)
      limits.maxWindowHeight = std::min(limits.maxWindowHeight, gl.maxViewportHeight);
  }
  return limits;
}

void CTarnixDlg::onControlChanged(const ControlDef& item, Fl_Widget* widget) {
  std::string message = applyControl(framework, item, readControl(item, widget), currentLimits());
  if (!message.empty())
    framework.log(message.c_str());
  // An edit box shows the value in force: the one taken, or the one that stays.
  if (!message.empty() || item.effect == Effect::SetCount)
    showFrameworkValue(item.id);
  // Radio buttons of one field in different groups (the FTLE background beside Pressure and
  // Temperature) all show the choice made.
  if (item.effect == Effect::SetChoice) {
    for (const Bound& b : bound_) {
      if (b.item != &item && b.item->effect == Effect::SetChoice && b.item->intField == item.intField)
        showValue(*b.item, b.widget, valueFromFramework(framework, *b.item));
    }
  }
}

void CTarnixDlg::OnApplyFlow() {
  commitEdits();
  auto text = [this](int id) { return std::string(static_cast<Fl_Input*>(control(id))->value()); };
  FlowTexts texts;
  texts.rakeStartX = text(1109);
  texts.rakeStartY = text(1110);
  texts.rakeEndX = text(1111);
  texts.rakeEndY = text(1112);
  texts.pathStart = text(1115);
  texts.pathEnd = text(1116);
  texts.releaseInterval = text(1117);
  texts.backward = static_cast<Fl_Button*>(control(1119))->value() != 0;
  texts.ftleDuration = text(1120);
  texts.ftleLattice = text(1121);
  texts.tolerance = text(1122);
  texts.step = text(1123);
  std::string message;
  if (!storeFlowSettings(framework, texts, message))
    framework.log(message.c_str());
  // The boxes show what is in force: what was taken, or what stays.
  for (const Bound& b : bound_) {
    if (b.item->effect == Effect::ReadByFlow)
      showValue(*b.item, b.widget, valueFromFramework(framework, *b.item));
  }
}

void CTarnixDlg::commitEdits() {
  for (const Bound& b : bound_) {
    if (b.item->effect == Effect::SetCount && b.widget->changed()) {
      b.widget->clear_changed();
      onControlChanged(*b.item, b.widget);
    }
  }
}

void CTarnixDlg::beginBusy() {
  busy_ = true;
  for (const Bound& b : bound_) {
    if (isInteractive(b.item->kind) && b.item->effect != Effect::Close)
      b.widget->deactivate();
  }
}

void CTarnixDlg::endBusy() {
  busy_ = false;
  for (const Bound& b : bound_)
    b.widget->activate();
  if (progress_ != nullptr && !stepWorkRunning())
    progress_->hide();
  showMovieState();
}

void CTarnixDlg::applyColourEffect(const ColourEffect& effect) {
  for (int id : effect.shownIds)
    showFrameworkValue(id);
  if (effect.rebuildBackgrounds) {
    beginBusy();
    rebuildBackgrounds();
    endBusy();
  }
}

void CTarnixDlg::showProgress(const char* stage, int done, int total) {
  if (progress_ == nullptr)
    return;
  progress_->minimum(0.0f);
  progress_->maximum(total > 0 ? static_cast<float>(total) : 1.0f);
  progress_->value(static_cast<float>(done));
  char text[128];
  std::snprintf(text, sizeof text, "%s %d/%d", stage != nullptr ? stage : "", done, total);
  progressLabel_ = text;
  progress_->label(progressLabel_.c_str());
  // The label stays inside the bar: set a size smaller when it is long, and clipped, since text
  // drawn beyond the bar would stay on the panel behind it (only the bar is redrawn).
  int size = FL_NORMAL_SIZE - 1;
  fl_font(progress_->labelfont(), size);
  while (size > 8 && fl_width(progressLabel_.c_str()) > progress_->w() - 6)
    fl_font(progress_->labelfont(), --size);
  progress_->labelsize(size);
  progress_->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  progress_->show();
  Fl::check();
}

void CTarnixDlg::showStepProgress(const char* stage, int done, int total, bool running) {
  if (progress_ == nullptr)
    return;
  if (recording()) {
    // The bar shows the movie's frames meanwhile (showMovieState); Cancel still stops the steps.
    if (cancel_ != nullptr) {
      if (running) {
        cancel_->activate();
        cancel_->show();
      } else {
        cancel_->hide();
      }
    }
    return;
  }
  if (!running) {
    progress_->hide();
    if (cancel_ != nullptr)
      cancel_->hide();
    return;
  }
  progress_->minimum(0.0f);
  progress_->maximum(total > 0 ? static_cast<float>(total) : 1.0f);
  progress_->value(static_cast<float>(done));
  char text[128];
  std::snprintf(text, sizeof text, "%s %d/%d", stage != nullptr ? stage : "Time steps", done, total);
  progressLabel_ = text;
  progress_->label(progressLabel_.c_str());
  progress_->show();
  if (cancel_ != nullptr) {
    cancel_->activate();
    cancel_->show();
  }
}

void CTarnixDlg::OnCancel() {
  cancelStepWork();
}

void CTarnixDlg::betweenFrames() {
  if (firstLoadRunning_) {
    // GLUT's loop has started: the first load is over, though its handler never returns.
    firstLoadRunning_ = false;
    endBusy();
  }
  if (recording() || movieShown_)
    showMovieState();
  Fl::check();
}

void CTarnixDlg::showMovieState() {
  const bool running = recording();
  Fl_Widget* record = control(kRecordMovieId);
  Fl_Widget* stop = control(kStopMovieId);
  Fl_Widget* fps = control(kMovieFpsId);
  Fl_Widget* status = control(kMovieStatusId);
  if (record == nullptr || stop == nullptr || fps == nullptr || status == nullptr)
    return;
  if (!busy_) {
    // While the panel is busy every control waits, these too.
    if (running) {
      record->deactivate();
      fps->deactivate();
      stop->activate();
    } else {
      record->activate();
      fps->activate();
      stop->deactivate();
    }
  }
  if (running != movieShown_) {
    movieShown_ = running;
    status->label(running ? movieStatus_.c_str() : kNotRecordingText);
    redraw(); // the label's old text lies on the panel behind it
    if (!running && progress_ != nullptr && !stepWorkRunning())
      progress_->hide();
  }
  if (running && progress_ != nullptr) {
    const long frames = recordedFrames();
    const int rate = recordingFps();
    char text[128];
    std::snprintf(text, sizeof text, "Movie: %ld frames, %.1f s", frames, rate > 0 ? frames / double(rate) : 0.0);
    if (progressLabel_ != text) {
      progressLabel_ = text;
      progress_->label(progressLabel_.c_str());
      progress_->labelsize(FL_NORMAL_SIZE - 1);
      progress_->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }
    // The bar: the frames encoded of those drawn; full while the encoder keeps up.
    progress_->minimum(0.0f);
    progress_->maximum(frames > 0 ? static_cast<float>(frames) : 1.0f);
    progress_->value(static_cast<float>(encodedFrames()));
    progress_->show();
  }
}

void CTarnixDlg::OnRecordMovie() {
  if (busy_ || recording())
    return;
  commitEdits(); // the frame rate typed last is the movie's
  if (!framework.displayReady) {
    framework.log("Load a dataset first: a movie records what the display window draws.");
    return;
  }
  const char* chosen =
      fl_file_chooser("Record a movie", "Movies (*.{mp4,webm,gif})\tAll files (*)", lastMovie_.c_str(), 0);
  if (chosen == nullptr)
    return;
  const std::string path = chosen;
  std::string error;
  if (!startRecording(path, framework.movieFps, error)) {
    framework.log(("No movie recorded: " + error).c_str());
    return;
  }
  lastMovie_ = path;
  const std::string::size_type slash = path.rfind('/');
  movieStatus_ = "Recording " + (slash == std::string::npos ? path : path.substr(slash + 1));
  showMovieState();
}

void CTarnixDlg::OnStopMovie() {
  if (!recording())
    return;
  std::string message;
  if (stopRecording(message))
    framework.log(message.c_str());
  else
    framework.log(("The movie was not saved: " + message).c_str());
  showMovieState();
}

void CTarnixDlg::OnLoad() {
  if (busy_)
    return;
  commitEdits(); // the texture size typed last is the one this load builds
  if (!redirectStdoutToFile("ok.txt")) {
    framework.log("Cannot write ok.txt in the working directory; the load's trace stays on the console.");
  }
  int index = datasetList_->value();
  if (index < 0) {
    framework.log("Choose a dataset in the list first.");
  } else {
    beginBusy();
    // The workers read the dataset shown so far: they stop before it is replaced.
    cancelStepWork();
    std::string message;
    // The first time step is read here; the others are read while the display shows it.
    LoadOutcome outcome = loadDatasetEntry(framework, index, message, true);
    if (outcome == LoadOutcome::Loaded) {
      // The load may have set dsep and dtest for the new domain.
      showFrameworkValue(kDsepId);
      showFrameworkValue(kDtestId);
    }
    if (outcome != LoadOutcome::Loaded) {
      framework.log(message.c_str());
      // The dataset shown stays, and so does its reading: it goes on where the cancel stopped it.
      if (framework.displayReady && framework.dataset != nullptr)
        resumeStepWork();
    } else if (framework.displayReady) {
      recompute();
    } else {
      firstLoadRunning_ = true;
      setIdlePump(pumpPanel);
      // Open the display beside the panel rather than over it, kept on the screen.
      int displayX = std::min(x() + w() + 10, Fl::w() - framework.windowWidth);
      setDisplayWindowPosition(std::max(0, displayX), std::max(0, y()));
      // Returns only when the display could not be set up.
      if (initDisplayWindow() != 0)
        framework.log("The display window could not be set up; see the console.");
      firstLoadRunning_ = false;
    }
    endBusy();
  }
  restoreStdout(framework.savedCoutBuffer);
}

void CTarnixDlg::loadByName(const std::string& name) {
  int index = findDatasetEntry(framework, name);
  if (index < 0) {
    std::string message = "No dataset '" + name + "' in dat; nothing loaded.";
    framework.log(message.c_str());
    std::cerr << "tarnix: " << message << std::endl;
    return;
  }
  datasetList_->value(index);
  OnLoad();
}

void CTarnixDlg::OnClose() {
  cancelStepWork();
  createEmptyFile("cancel.txt", framework.savedCoutBuffer);
  std::exit(0);
}

void CTarnixDlg::OnApply() {
  std::string message;
  auto text = [this](int id) { return std::string(static_cast<Fl_Input*>(control(id))->value()); };
  if (applyWindowSize(framework, text(1024), text(1025), currentLimits(), message)) {
    if (framework.displayReady)
      resizeDisplayWindow(framework.windowId, framework.windowWidth, framework.windowHeight);
  } else if (!message.empty()) {
    framework.log(message.c_str());
    showFrameworkValue(1024);
    showFrameworkValue(1025);
  }
}

void CTarnixDlg::OnCalculate() {
  if (busy_)
    return;
  commitEdits();
  std::string dsepText = static_cast<Fl_Input*>(control(kDsepId))->value();
  int dtestPosition = static_cast<int>(static_cast<Fl_Slider*>(control(kDtestId))->value());
  std::string message;
  if (!storeDistances(framework, dsepText, dtestPosition, panelSpacingCheck, message)) {
    framework.log(message.c_str());
    showFrameworkValue(kDsepId);
    showFrameworkValue(kDtestId);
    return;
  }
  recomputeStreamlines(false);
}

void CTarnixDlg::OnSpacingChanged(bool stepsChanged) {
  if (busy_)
    return;
  const float dsep = framework.dsep;
  const float dtest = framework.dtest;
  const int lineSteps = framework.lineSteps;
  commitEdits(); // a steps box left by this change
  std::string dsepText = static_cast<Fl_Input*>(control(kDsepId))->value();
  int dtestPosition = static_cast<int>(static_cast<Fl_Slider*>(control(kDtestId))->value());
  std::string message;
  if (!storeDistances(framework, dsepText, dtestPosition, panelSpacingCheck, message)) {
    framework.log(message.c_str());
    showFrameworkValue(kDsepId);
    showFrameworkValue(kDtestId);
    return;
  }
  if (!stepsChanged && framework.dsep == dsep && framework.dtest == dtest && framework.lineSteps == lineSteps)
    return; // nothing changed: the lines on screen are those of these values
  recomputeStreamlines(true);
}

void CTarnixDlg::recomputeStreamlines(bool waitForShownStep) {
  // The steps are computed on the workers, the one on screen first; a computation still running is
  // cancelled first, and so is the reading of a load: the lines are computed for the steps read.
  if (framework.dataset == nullptr || !framework.displayReady)
    return;
  // A streamed dataset's steps are read as they are computed: the pass over them (for their
  // ranges) goes on, and the new work stops the old one itself.
  if (!framework.dataset->streamed())
    cancelStepWork();
  startStepWork(false);
  // A change of the spacing shows at once: the next frame has the new lines of the step on
  // screen, the others follow on the workers.
  if (waitForShownStep)
    waitForTimeStep(framework.currentTimeStep);
}

void CTarnixDlg::OnBackgroundKindChanged() {
  // The mesh takes a value per vertex, the texture quad its lattice: the textures are built again.
  if (framework.dataset == nullptr || !framework.displayReady)
    return;
  beginBusy();
  rebuildBackgrounds();
  endBusy();
}

void CTarnixDlg::OnScalarChosen() {
  if (framework.dataset == nullptr)
    return;
  const std::string missing = missingScalarMessage(*framework.dataset, framework.backgroundChannel);
  if (!missing.empty())
    framework.log(missing.c_str());
}

// A right click on a colour marker of the display opens the toolkit's modal colour chooser,
// starting from black; false when the user cancels.
static bool chooseMarkerColor(int rgb[3]) {
  unsigned char red = 0, green = 0, blue = 0;
  if (fl_color_chooser("Control point colour", red, green, blue) == 0)
    return false;
  rgb[0] = red;
  rgb[1] = green;
  rgb[2] = blue;
  return true;
}

void CTarnixDlg::OnChooseColor() {
  unsigned char red = 0, green = 0, blue = 0;
  if (fl_color_chooser("Streamline colour", red, green, blue) != 0)
    applyChosenColor(framework, red, green, blue);
}
