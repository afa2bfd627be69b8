// A window too small for the game at the start, on the back ends whose window
// can be: what it says, in the same words on each; where each line goes; and
// the wait until the window has room, with its ends where the game does not
// start. Each back end gives the wait its window (a SmallWindow).
//
// The message, in order: kNeedsWindow; kThisOneIs and the window's size
// ("80 x 24."); kMakeItLarger, and the way to make room that only the console
// or terminal the game is in has, where there is one; kStartsWhenItFits; the
// ways out (the keys that leave, then the interrupt key, which ends the game
// there as it does at any time, each in the back end's own words), which stay
// in the last row when rows are short.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/platform.h"
#include "console/screen_model.h"

namespace console {

static_assert(kColumns == 80 && kRows == 25, "the first line names the size the game needs");
inline constexpr std::string_view kNeedsWindow = "quorvantelis needs a window of 80 x 25.";
inline constexpr std::string_view kThisOneIs = "This one is ";
// The line ends there where no hint follows it.
inline constexpr std::string_view kMakeItLargerEnded = "Make it larger, or its font smaller.";
inline constexpr std::string_view kMakeItLarger = kMakeItLargerEnded.substr(0, kMakeItLargerEnded.size() - 1);
inline constexpr std::string_view kStartsWhenItFits = "The game starts as soon as it fits.";
// Why the game did not start, when a way out was taken.
inline constexpr const char* kLeftBeforeRoom = "left before the window had room for 80 x 25";

// The message for a window of size, laid out: lines[i] goes in the window's
// row i (0 at the top); every line fits it, with nothing in its last column
// (where a terminal could wrap), and when rows are short the ways out keep
// the last of them. hint: the back end's own way to make room, empty where
// it has none; waysOut: its line of the ways out. (The size's line is kept
// inside: not to be copied.)
inline constexpr int kSmallWindowLines = 6;
class SmallWindowMessage {
 public:
  SmallWindowMessage(WindowSize size, std::string_view hint, std::string_view waysOut);
  SmallWindowMessage(const SmallWindowMessage&) = delete;
  SmallWindowMessage& operator=(const SmallWindowMessage&) = delete;

  std::string_view lines[kSmallWindowLines];
  int count = 0;

 private:
  char sizeLine_[40];  // "This one is 80 x 24."
};

// What a back end gives the wait: its window, and the platform whose keys,
// waits and end the wait uses (so that a resize, a stop and the interrupt
// key wake it as they wake the console).
class SmallWindow {
 public:
  // lookEvery: how often the size is looked at where a resize may wake no wait.
  SmallWindow(Platform& platform, std::string_view hint, std::string_view waysOut, Nanos lookEvery = kForever)
      : platform_(platform), hint_(hint), waysOut_(waysOut), lookEvery_(lookEvery) {}

  // The window's size now.
  virtual WindowSize Size() = 0;
  // The window blanked, then the message in it. False when the screen is gone.
  virtual bool Show(const SmallWindowMessage& message) = 0;
  // The whole window blank, the cursor at its top left.
  virtual bool Blank() = 0;
  // Text at the cursor.
  virtual bool Write(std::string_view text) = 0;
  // What the start took given back, one line on standard error saying why,
  // and the end with kExitCannotStart.
  [[noreturn]] virtual void Refuse(const char* why) = 0;

  Platform& platform() { return platform_; }
  std::string_view hint() const { return hint_; }
  std::string_view waysOut() const { return waysOut_; }
  Nanos lookEvery() const { return lookEvery_; }

 protected:
  ~SmallWindow() = default;

 private:
  Platform& platform_;
  std::string_view hint_;
  std::string_view waysOut_;
  Nanos lookEvery_;
};

// Returns when the window has room for the game: at once where it has (or
// its size is not known), otherwise once it has grown so, the message gone
// and the keys typed while it showed dropped. Every other end of the wait
// ends the program, the message gone first: Esc, q or Ctrl-C with one line
// saying why (kExitCannotStart); the interrupt key as at any time, "^C" and a
// line end at the cursor (kExitInterrupted); the screen gone (kExitTerminalLost).
void WaitForRoom(SmallWindow& window);

}  // namespace console
