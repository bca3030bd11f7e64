#include "app/program_lifecycle.h"

#include <mutex>

#include "app/exit_watch.h"
#include "display/d3d.h"
#include "display/set_display.h"
#include "midi/midi_class.h"
#include "modulation/lfo.h"
#include "performer/performer.h"
#include "platform/sys/log.h"

namespace lv {

ProgramLifecycle::ProgramLifecycle(StartupSteps& steps, Performer& performer, D3D& d3d, DisplaySwitch& display,
                                   MidiClass& midi)
    : steps_(steps), performer_(performer), d3d_(d3d), display_(display), midi_(midi) {
  display_.SetBeforeFatalError([this] { BeginShutdown(); });
}

bool ProgramLifecycle::Startup() {
  sys::Log("Startup starting");
  steps_.ConnectHost();
  steps_.LoadRecentFiles();
  steps_.LoadSettings();

  // The window system needs no control classes, COM or video-file library set up.
  sys::Log("Initializing Common Controls");

  sys::Log("Initializing plugins and Performer");
  steps_.ShowCursor(false);
  steps_.LoadPlugins();
  steps_.ScanFreeFrameFolder();
  if (!performer_.Start()) sys::Log("Performer thread could not be started");

  sys::Log("Initializing Direct3D");
  if (!display_.SetDisplay(false)) return false;
  d3d_.GetDriverInfo();

  sys::Log("Initializing DirectSound");
  steps_.OpenSoundOutput();

  sys::Log("Initializing MIDI device");
  midi_.Init();
  midi_.Open(steps_.SettingsMidiDevice(), &performer_);

  sys::Log("Initializing Capture Manager");
  if (!steps_.StartCaptureManager()) sys::Log("Failed to create filter graph");

  steps_.OpenAudioInput();
  {
    // The render thread already runs and advances the LFOs every pass.
    std::lock_guard<sys::CriticalSection> frame(performer_.FrameLock());
    SetDefaultLfos();
  }

  sys::Log("Registering Clipboard Format");
  steps_.RegisterClipboardFormat();
  sys::Log("Startup finished");
  return true;
}

bool ProgramLifecycle::BeginShutdown(bool outwaitLongPass) {
  if (begun_) return renderThreadEnded_;
  begun_ = true;
  sys::Log("Shutdown starting");
  // A window closed on the way out may ask for the display again.
  display_.EndSwitching();
  // MIDI delivery first, so no driver callback pushes into a Performer that
  // is stopping. Only stopped: closing a JACK client can stall in the server.
  midi_.StopInput();
  {
    // What the performer keeps is written before anything waits for the
    // render thread, whose pass may never end (a plug-in stuck in its
    // drawing), or for a device whose close may stall: a recording's file
    // needs only the ring lock, a render's only its own. The exit watch
    // lets the writes end.
    const ExitWatch::Hold writing(exitWatch_);
    steps_.SaveSettings();
    // A recording logs what it kept and where; one cut short by a full disk
    // keeps what it wrote before.
    performer_.FinishRecording();
    steps_.FinishRender();
  }
  renderThreadEnded_ = outwaitLongPass ? StopRenderThread() : performer_.Stop(stopWaitMs_);
  return renderThreadEnded_;
}

bool ProgramLifecycle::StopRenderThread() {
  // A long pass is not a stuck one: the close waits for it as the user
  // interface's own waits do, however long it runs, and gives up only on a
  // call that the performer judges stuck. The stuck rule bounds the wait, so
  // the exit watch leaves it alone.
  const ExitWatch::Hold waiting(exitWatch_);
  if (performer_.Stop(stopWaitMs_)) return true;
  if (!performer_.StuckNow().stuck) {
    sys::Log("The render thread's pass is long but not stuck: the close waits for it");
    if (performer_.StopUnlessStuck()) return true;
  }
  sys::Log("The render thread is stuck: the close does not wait for it");
  return false;
}

bool ProgramLifecycle::Shutdown() {
  const bool ended = BeginShutdown();
  if (ended) {
    midi_.Close();
    steps_.CloseAudioInput();
    steps_.ReleaseCaptureDevices();
    steps_.UnloadFreeFrame();
    steps_.FreePluginLibraries();
  } else {
    // A pass still in progress holds the frame lock, which releasing the
    // capture devices takes, and may be inside the audio input or a
    // FreeFrame plug-in: none of them goes.
    sys::Log("Render thread still running: plug-in libraries, the performance and the device are left in place");
  }
  steps_.ReleaseSound();
  if (ended) display_.ReleaseDevice();
  steps_.ShowCursor(true);
  sys::Log("Shutdown finished");
  return ended;
}

}  // namespace lv
