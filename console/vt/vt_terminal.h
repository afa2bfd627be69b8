// A platform whose screen takes terminal bytes (the POSIX terminal, and the
// tests' simulated one): the renderer turns the model into the fewest bytes,
// and the key reader turns the terminal's bytes into PC keys. A back end
// derives from it and gives it the terminal's bytes both ways.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/vt/control_sequence.h"
#include "console/vt/key_reader.h"
#include "console/vt/renderer.h"

namespace console {

// The most one Present sends: for each cell a move and a colour change
// (each at most 24 bytes) and a glyph (at most 3); a colour change and a
// clear before them; the bells; the cursor's last move.
inline constexpr std::size_t kMostOutput = kRows * kColumns * (24 + 24 + 3) + (24 + 8) + kMostBells + 24;

class VtTerminal : public Platform {
 public:
  // Takes at once all the memory its Present will ever need.
  explicit VtTerminal(TerminalTraits traits = {}) : traits_(traits), renderer_(traits) { out_.reserve(kMostOutput); }

  bool Present(const ScreenModel& model, const ScreenEvents& events) override;
  bool EmulatesBlink() const override { return traits_.emulateBlink; }
  bool KeyWaiting() override;
  PcKey ReadKey() override;
  void DiscardKeys() override;
  Wake Sleep(Nanos deadline) final;
  Wake WaitForKey(Nanos deadline) final;

  // The terminal shows what a fresh model holds; where its cursor is and
  // which colours it has are not known. (A new console starts here.)
  void Start() override;

 protected:
  ~VtTerminal() = default;
  const TerminalTraits& Traits() const { return traits_; }
  void SetTraits(TerminalTraits traits);

  // Puts every byte on the terminal, waiting until it has taken them; false
  // when that is no longer possible.
  virtual bool WriteBytes(std::string_view bytes) = 0;
  // The terminal's size now.
  virtual WindowSize Size() { return {}; }
  // A byte from the keyboard is waiting, or the terminal hung up. Never waits.
  virtual bool ByteWaiting() = 0;
  // The next byte, which ByteWaiting said is there; -1 when the terminal is gone.
  virtual int ReadByte() = 0;
  virtual void DiscardBytes() = 0;
  // As Platform's Sleep and WaitForKey, for bytes.
  virtual Wake SleepUntil(Nanos deadline) = 0;
  virtual Wake WaitForByte(Nanos deadline) = 0;

 private:
  TerminalTraits traits_;
  Renderer renderer_;
  bool sized_ = false;
  bool repaintPending_ = false;  // noticed while waiting for the rest of a key
  std::string out_;
  // Bytes read for the key being taken but not yet made into a key.
  std::array<uint8_t, kLongestKeySequence> keyBytes_{};
  int keyCount_ = 0;
};

}  // namespace console
