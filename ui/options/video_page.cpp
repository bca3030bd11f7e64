/*
 * Edits the performance's full-screen display settings: the adapter, a mode picked through three
 * chained lists, the work buffers, a custom size and two flags. The page keeps a working width,
 * height, depth and rate, and fills each list from the chosen adapter's modes for those values.
 * Refilling the resolutions refills the depths, and refilling the depths refills the rates. A pick
 * in one list updates the working values before the lists below it are refilled. Validate checks a
 * custom size against the largest surface the display layer reports; Apply writes every control
 * back into the performance, under the Performer's frame hold, only when the sheet's changed bit
 * is set.
 */
#include "options/video_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "display/display_modes.h"
#include "performer/performer.h"

namespace ui {

using namespace video_page;

namespace {

// The list is rebuilt from nothing, and its selection comes from EntryIndex for the working value,
// not from what was selected before the clear.
void Fill(QComboBox* combo, const std::vector<ModeEntry>& entries, uint32_t working) {
  combo->clear();
  for (const ModeEntry& entry : entries) combo->addItem(QString::fromStdString(entry.text), entry.data);
  combo->setCurrentIndex(EntryIndex(entries, working));
}

// The item data of the selection; nothing when the list is empty.
std::optional<uint32_t> Selected(const QComboBox* combo) {
  // An empty list has index -1, and callers then leave their working value or the performance
  // field as it was.
  if (combo->currentIndex() < 0) return std::nullopt;
  return combo->currentData().toUInt();
}

// The largest side the display layer can make when it cannot tell.
constexpr uint32_t kFallbackMaxSize = 8192;

}  // namespace

VideoPage::VideoPage(OptionsSheetContext& context, QWidget* parent) : OptionsPage(context, parent) {
  adapters_ = WithId(new QComboBox, kAdapterCombo);
  resolutions_ = WithId(new QComboBox, kResolutionCombo);
  depths_ = WithId(new QComboBox, kDepthCombo);
  rates_ = WithId(new QComboBox, kRateCombo);
  workBuffers_ = WithId(new QComboBox, kWorkBuffersCombo);
  hideCursor_ = WithId(new QCheckBox(tr("Hide mouse when full-screen")), kHideCursorCheck);
  custom_ = WithId(new QCheckBox(tr("Custom Resolution")), kCustomCheck);
  customWidth_ = WithId(new QLineEdit, kCustomWidthEdit);
  customHeight_ = WithId(new QLineEdit, kCustomHeightEdit);
  conserve_ = WithId(new QRadioButton(tr("Conserve memory (pick nearest size, eg 640 becomes 512)")), kConserveRadio);
  preserve_ = WithId(new QRadioButton(tr("Preserve quality (pick next larger size, eg 640 becomes 1024)")),
                     kPreserveRadio);

  auto* form = new QFormLayout;
  form->addRow(tr("Fullscreen Video Card"), adapters_);
  form->addRow(tr("Resolution"), resolutions_);
  form->addRow(tr("Bit Depth"), depths_);
  form->addRow(tr("Frequency"), rates_);
  form->addRow(tr("Number of Work Buffers"), workBuffers_);
  auto* customRow = new QHBoxLayout;
  customRow->addWidget(custom_);
  customRow->addWidget(customWidth_);
  customRow->addWidget(new QLabel(QStringLiteral("x")));
  customRow->addWidget(customHeight_);
  auto* pow2Group = new QGroupBox;
  auto* pow2Layout = new QVBoxLayout(pow2Group);
  pow2Layout->addWidget(new QLabel(tr("When resizing video to meet \"power of two\" size requirements:")));
  pow2Layout->addWidget(conserve_);
  pow2Layout->addWidget(preserve_);
  auto* radios = new QButtonGroup(this);
  radios->addButton(conserve_);
  radios->addButton(preserve_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hideCursor_);
  layout->addLayout(customRow);
  layout->addWidget(pow2Group);
  layout->addStretch(1);

  const lv::Performance& performance = context_.performance;
  // The adapter is filled first, because the resolution, depth and rate lists are all read from
  // that adapter's modes.
  FillAdapters(performance.displayAdapter);
  width_ = static_cast<uint32_t>(performance.width);
  height_ = static_cast<uint32_t>(performance.height);
  bits_ = static_cast<uint32_t>(performance.bitsPerPixel);
  rate_ = static_cast<uint32_t>(performance.refreshRate);
  // The working values must be set before this call: it fills the resolutions for them and
  // cascades into the depth and rate lists.
  FillResolutions();
  workBuffers_->addItem(tr("None"));
  // Index n holds n buffers and index 0 holds None, so Apply stores the index itself as the count;
  // a stored 7 is clamped to index 4.
  for (int n = 1; n <= kMaxWorkBuffers; ++n) workBuffers_->addItem(QString::number(n));
  workBuffers_->setCurrentIndex(std::clamp(performance.workBuffers, 0, kMaxWorkBuffers));
  hideCursor_->setChecked(performance.hide != 0);
  (performance.npw2 != 0 ? conserve_ : preserve_)->setChecked(true);
  // The fields start with the stored size even while the box is off, so ticking it offers the
  // current size.
  customWidth_->setText(QString::number(static_cast<uint32_t>(performance.width)));
  customHeight_->setText(QString::number(static_cast<uint32_t>(performance.height)));
  // A show made at a size the adapter does not list keeps that size: it is
  // shown as the custom size, so OK after another change does not put the
  // list's first mode in its place.
  const bool unlisted = resolutions_->count() > 0 && resolutions_->findData(PackedSize(width_, height_)) < 0;
  const bool custom = performance.cust != 0 || unlisted;
  // The box is ticked only to show that size: the show's own flag, which
  // decides whether it may go full screen, stays until the box is clicked.
  keepCustomFlag_ = performance.cust == 0 && unlisted;
  custom_->setChecked(custom);
  // Exactly one of the two ways to give a size is enabled from the start.
  ShowCustom(custom);

  connect(adapters_, &QComboBox::activated, this, [this] {
    MarkChanged();
    // The working size, depth and rate stay as they were; the new adapter's lists are filled for
    // them.
    FillResolutions();
  });
  connect(resolutions_, &QComboBox::activated, this, [this] {
    MarkChanged();
    if (std::optional<uint32_t> size = Selected(resolutions_)) {
      // The item data holds the width in its upper 16 bits and the height in its lower 16 bits:
      // 0x07800438 gives 1920 x 1080.
      width_ = *size >> 16;
      height_ = *size & 0xFFFF;
    }
    // The depths for the new size are listed, and through FillDepths the rates for them.
    FillDepths();
  });
  connect(depths_, &QComboBox::activated, this, [this] {
    MarkChanged();
    if (std::optional<uint32_t> bits = Selected(depths_)) bits_ = *bits;
    FillRates();
  });
  connect(rates_, &QComboBox::activated, this, [this] {
    MarkChanged();
    if (std::optional<uint32_t> rate = Selected(rates_)) rate_ = *rate;
  });
  connect(workBuffers_, &QComboBox::activated, this, [this] { MarkChanged(); });
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(hideCursor_), static_cast<QAbstractButton*>(conserve_),
                                  static_cast<QAbstractButton*>(preserve_)})
    connect(button, &QAbstractButton::clicked, this, [this] { MarkChanged(); });
  connect(custom_, &QCheckBox::clicked, this, [this](bool checked) {
    MarkChanged();
    // Once the user clicks the box, Apply writes its state into the show's flag again.
    keepCustomFlag_ = false;
    ShowCustom(checked);
  });
  // A size typed is a change: OK applies it and the display is rebuilt for it.
  for (QLineEdit* field : {customWidth_, customHeight_})
    connect(field, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
  // A display plugged in or out while the sheet is open; read once the
  // window system has finished with the change.
  auto displaysChanged = [this] { QTimer::singleShot(0, this, [this] { DisplaysChanged(); }); };
  connect(qGuiApp, &QGuiApplication::screenAdded, this, displaysChanged);
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, displaysChanged);
}

void VideoPage::FillAdapters(int chosen) {
  adapters_->clear();
  if (OptionsDisplayModes* display = context_.services.display) {
    for (int i = 0; i < display->AdapterCount(); ++i)
      adapters_->addItem(QString::fromUtf8(display->Adapter(i).description.CStr()),
                         QString::fromUtf8(display->Adapter(i).deviceName.CStr()));
  }
  // A stored adapter out of range, such as 3 with two adapters listed, falls back to the first
  // entry.
  if (adapters_->count() > 0) adapters_->setCurrentIndex(chosen >= 0 && chosen < adapters_->count() ? chosen : 0);
}

void VideoPage::DisplaysChanged() {
  OptionsDisplayModes* display = context_.services.display;
  if (display == nullptr) return;
  // The display chosen stays chosen where it is still connected.
  const QString chosen = adapters_->currentData().toString();
  display->Refresh();
  // 0 is only the fallback; the earlier display is selected again just below when it is still
  // listed.
  FillAdapters(0);
  const int again = adapters_->findData(chosen);
  if (again >= 0) adapters_->setCurrentIndex(again);
  FillResolutions();
}

const lv::List* VideoPage::Modes() const {
  OptionsDisplayModes* display = context_.services.display;
  const int adapter = adapters_->currentIndex();
  // Null when there is no display service or no adapter is selected; the Fill functions then leave
  // their lists empty.
  if (display == nullptr || adapter < 0 || adapter >= display->AdapterCount()) return nullptr;
  return &display->Adapter(adapter).modes;
}

void VideoPage::FillResolutions() {
  const lv::List* modes = Modes();
  Fill(resolutions_, modes != nullptr ? ResolutionEntries(*modes) : std::vector<ModeEntry>{}, PackedSize(width_, height_));
  FillDepths();
}

void VideoPage::FillDepths() {
  const lv::List* modes = Modes();
  Fill(depths_, modes != nullptr ? DepthEntries(*modes, width_, height_) : std::vector<ModeEntry>{}, bits_);
  FillRates();
}

void VideoPage::FillRates() {
  const lv::List* modes = Modes();
  Fill(rates_, modes != nullptr ? RateEntries(*modes, width_, height_, bits_) : std::vector<ModeEntry>{}, rate_);
}

void VideoPage::ShowCustom(bool custom) {
  customWidth_->setEnabled(custom);
  customHeight_->setEnabled(custom);
  // Apply reads the typed fields when the box is ticked and the resolution list otherwise, so only
  // the source in use can be edited.
  resolutions_->setEnabled(!custom);
}

bool VideoPage::CustomSize(uint32_t* width, uint32_t* height) const {
  // toUInt refuses signs, letters and empty text; it then yields 0 and clears the flag, and both
  // outputs are written either way.
  bool wide = false;
  bool high = false;
  *width = customWidth_->text().trimmed().toUInt(&wide);
  *height = customHeight_->text().trimmed().toUInt(&high);
  return wide && high;
}

uint32_t VideoPage::MaxSize() const {
  const uint32_t max = context_.services.display != nullptr ? context_.services.display->MaxSurfaceSize() : 0;
  // A reported 0 counts as unknown; any other value is capped at 0xFFFF, the most a side can hold
  // in a 16-bit half of the packed sizes.
  return max != 0 ? std::min<uint32_t>(max, 0xFFFF) : kFallbackMaxSize;
}

bool VideoPage::Validate() {
  // There is nothing to check when the box is off or nothing changed, because Apply then does not
  // read the typed fields.
  if (!context_.Changed() || !custom_->isChecked()) return true;
  uint32_t width = 0;
  uint32_t height = 0;
  const uint32_t max = MaxSize();
  // With a maximum of 8192, 640 x 480 passes, while a width of 0, 9000 or abc fails.
  if (CustomSize(&width, &height) && width >= 1 && height >= 1 && width <= max && height <= max) return true;
  // A size the device cannot have would fail the display set-up after OK.
  char text[160];
  // 160 bytes hold this message even with two ten-digit numbers.
  std::snprintf(text, sizeof text, "The custom resolution must be from 1 x 1 to %u x %u.", max, max);
  Inform(text, kCustomSizeCaption, window::MessageBoxIcon::kWarning);
  // Returning false keeps the sheet open, with the cursor in the width field for correction.
  customWidth_->setFocus(Qt::OtherFocusReason);
  return false;
}

void VideoPage::Apply() {
  // The bit is shared by the MIDI, Video and Capture pages, so a change on any of them makes this
  // page write all its fields.
  if (!context_.Changed()) return;
  lv::Performance& performance = context_.performance;
  // The sheet leaves the Performer playing, and its passes read the refresh
  // rate (Sample Video records by it): the fields change between passes.
  lv::Performer::FrameHold frame;
  lv::Performer* performer = context_.services.performer;
  // frame lives until Apply returns, so every write below is made while it is held.
  if (performer != nullptr) frame = performer->HoldFrame();
  // A render thread that does not answer: the page changes nothing.
  if (performer != nullptr && !frame) return;
  // An empty list keeps what the performance had.
  if (adapters_->currentIndex() >= 0) performance.displayAdapter = adapters_->currentIndex();
  uint32_t width = 0;
  uint32_t height = 0;
  // When the box is ticked but the text does not parse, the width and height stay as they were;
  // the list is not read in that case.
  if (custom_->isChecked() && CustomSize(&width, &height)) {
    performance.width = static_cast<int32_t>(width);
    performance.height = static_cast<int32_t>(height);
  } else if (!custom_->isChecked()) {
    if (std::optional<uint32_t> size = Selected(resolutions_)) {
      performance.width = static_cast<int32_t>(*size >> 16);
      performance.height = static_cast<int32_t>(*size & 0xFFFF);
    }
  }
  // Empty depth or rate lists keep the stored values.
  if (std::optional<uint32_t> bits = Selected(depths_)) performance.bitsPerPixel = static_cast<int32_t>(*bits);
  if (std::optional<uint32_t> rate = Selected(rates_)) performance.refreshRate = static_cast<int32_t>(*rate);
  // Index 0, None, stores 0 buffers.
  performance.workBuffers = workBuffers_->currentIndex();
  // A box ticked only to show an unlisted size leaves cust at 0.
  if (!keepCustomFlag_) performance.cust = custom_->isChecked() ? 1 : 0;
  performance.hide = hideCursor_->isChecked() ? 1 : 0;
  performance.npw2 = conserve_->isChecked() ? 1 : 0;
  performance.modified = 1;
}

}  // namespace ui
