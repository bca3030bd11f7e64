/*
 * Routes message boxes and notices to the installed UserPrompts, or to QtUserPrompts when none is
 * installed. ShowMessageBox waits for an answer through AskOnUiThread. The Post functions queue
 * the box on the UI thread behind any busy wait and hand the result to a callback.
 */
#include "platform/window/message_box.h"

#include <atomic>

#include "platform/window/busy_wait.h"
#include "platform/window/messages.h"
#include "prompts_routing.h"

namespace window {
namespace {

// Atomic so that SetUserPrompts and CurrentPrompts may run on different threads; null selects the
// Qt prompts.
std::atomic<UserPrompts*> installedPrompts{nullptr};

}  // namespace

void SetUserPrompts(UserPrompts* prompts) { installedPrompts.store(prompts); }

UserPrompts& CurrentPrompts() {
  UserPrompts* installed = installedPrompts.load();
  return installed != nullptr ? *installed : QtUserPrompts();
}

// The fallback result handed to AskOnUiThread is the cancelling choice of each button set: OK for
// an OK-only box, No for Yes/No, and Cancel otherwise.
MessageBoxResult UnansweredResult(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk: return kIdOk;
    case MessageBoxButtons::kYesNo: return kIdNo;
    case MessageBoxButtons::kOkCancel:
    case MessageBoxButtons::kYesNoCancel: return kIdCancel;
  }
  return kIdCancel;
}

MessageBoxResult ShowMessageBox(const MessageBoxRequest& request) {
  return AskOnUiThread<MessageBoxResult>(
      [request] { return CurrentPrompts().AskMessageBox(request); },
      UnansweredResult(request.buttons));
}

void PostMessageBox(MessageBoxRequest request, std::function<void(MessageBoxResult)> answered) {
  // A box opened in a busy wait's slice would run its loop inside the
  // command that waits: it comes after the wait.
  RunOnUiThread([request = std::move(request), answered = std::move(answered)] {
    AfterBusyWait([request, answered] {
      const MessageBoxResult result = CurrentPrompts().AskMessageBox(request);
      if (answered) answered(result);
    });
  });
}

void PostNoticeBox(MessageBoxRequest request, std::function<void()> closed) {
  RunOnUiThread([request = std::move(request), closed = std::move(closed)] {
    AfterBusyWait([request, closed] { CurrentPrompts().ShowNotice(request, closed); });
  });
}

// The base version shows the notice as an ordinary box, waits for it to close, then calls closed
// if one was given.
void UserPrompts::ShowNotice(const MessageBoxRequest& request, std::function<void()> closed) {
  (void)AskMessageBox(request);
  if (closed) closed();
}

}  // namespace window
