#pragma once
// The main dialog's capture commands on the engine's capture recording and
// render controller.
#include "capture/capture_recording.h"
#include "main_dialog/main_dialog_services.h"
#include "performer/performer.h"
#include "render/render_controller.h"

namespace ui {

class EngineCaptureCommands final : public CaptureCommands, private lv::RecordingReports {
 public:
  // `render` may be null: playback and rendering then do nothing.
  EngineCaptureCommands(lv::Performer& performer, lv::RenderController* render)
      : performer_(performer), render_(render) {}

  bool StartRecording(const std::string& path, RecordingTrouble trouble) override {
    // Set before the recording starts, read only by its writes.
    trouble_ = std::move(trouble);
    return lv::StartCaptureRecording(performer_, path, this) == lv::RecordStart::Started;
  }
  std::string StopRecording() override { return lv::RecordingEndText(lv::StopCaptureRecording(performer_)); }
  std::string FinishRecording() override {
    lv::RecordingKept kept;
    performer_.FinishRecording(&kept);
    return lv::RecordingEndText(kept);
  }
  void PlayCaptureFile() override {
    if (render_ != nullptr) render_->PlayCaptureFile();
  }
  void RenderCaptureFile() override {
    if (render_ != nullptr) render_->RenderCaptureFile();
  }
  bool StopRenderFile() override { return render_ == nullptr || render_->StopRenderFile(); }

 private:
  void WriteFailed(const lv::RecordingKept& kept) override {
    if (trouble_) trouble_(lv::RecordingTroubleButtonText(kept));
  }

  lv::Performer& performer_;
  RecordingTrouble trouble_;
  lv::RenderController* render_;
};

}  // namespace ui
