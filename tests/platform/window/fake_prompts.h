/*
 * Answers message boxes and file dialogs for the code under test with values the test set
 * beforehand. It records each request, and for message boxes also the calling thread, all under
 * one mutex. Construction installs the object as the window layer's prompt handler and destruction
 * clears the handler to nullptr, so at most one is in use at a time. Boxes() and Threads() return
 * copies under the lock and pair up by index.
 */
#pragma once
// Answers the questions of the code under test and remembers them, with the
// thread each was asked on.
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/user_prompts.h"

class FakePrompts final : public window::UserPrompts {
 public:
  FakePrompts() { window::SetUserPrompts(this); }
  // Any prompt asked after this point no longer reaches the object.
  ~FakePrompts() override { window::SetUserPrompts(nullptr); }

  window::MessageBoxResult AskMessageBox(const window::MessageBoxRequest& request) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back(request);
    threads_.push_back(std::this_thread::get_id());
    // Queued answers are used front first. Once the queue is empty, `answer` is given to every
    // later box.
    if (!answers.empty()) {
      const window::MessageBoxResult next = answers.front();
      answers.erase(answers.begin());
      return next;
    }
    return answer;
  }
  // The result is the same `file` for every request until the test changes it.
  std::optional<std::string> AskOpenFileName(const window::FileDialogRequest& request) override {
    std::lock_guard lock(mutex_);
    files_.push_back(request);
    return file;
  }
  std::optional<std::string> AskSaveFileName(const window::FileDialogRequest& request) override {
    // Saves are recorded alongside opens and get the same `file`.
    return AskOpenFileName(request);
  }
  // Every colour request is cancelled and none is recorded.
  std::optional<window::ColourRef> AskColour(const window::ColourRequest&) override { return std::nullopt; }

  std::vector<window::MessageBoxRequest> Boxes() {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

  window::MessageBoxResult answer = window::kIdOk;
  // Answers given in turn before `answer`.
  std::vector<window::MessageBoxResult> answers;
  // nullopt, the default, makes every file dialog look cancelled.
  std::optional<std::string> file;

 private:
  std::mutex mutex_;
  std::vector<window::MessageBoxRequest> boxes_;
  std::vector<window::FileDialogRequest> files_;
  std::vector<std::thread::id> threads_;
};
