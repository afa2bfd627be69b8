// The console on DOS, as the PC gives it: the model's cells straight into the
// text screen at B800:0000, the keys through the BIOS keyboard services, the
// pause on the PC's timer, and Ctrl-Break through int 1Bh and int 23h.
#include <stdint.h>
#include <string.h>

#include "console/dos/bios.h"
#include "console/dos/break_key.h"
#include "console/dos/keys.h"
#include "console/dos/pc_clock.h"
#include "console/platform.h"

namespace console {
namespace {

using namespace dos;

constexpr uint8_t kColorText = 3;  // 80 x 25, 16 colours

// Whether attribute bit 7 blinks (else it brightens the background): on a
// VGA as the hardware says, on an EGA (whose registers cannot be read) or a
// CGA as the BIOS's copy of the mode control register says.
bool BlinkMode() {
  const uint8_t display = BiosDisplay();
  if (display == kVgaColor || display == kVgaMono) return (VgaAttributeMode() & kVgaModeBlink) != 0;
  return (PeekByte(kBiosData, kBiosModeControl) & kModeControlBlink) != 0;
}

class DosScreen final : public Platform {
 public:
  void Start() override {
    const VideoMode video = BiosVideoMode();
    // 43 or 50 lines (EGA, VGA) are mode 3 too, with another font: the BIOS
    // keeps the rows less one, where it keeps them at all (0 on a CGA).
    const uint8_t rowsLessOne = PeekByte(kBiosData, kBiosRowsLessOne);
    const bool otherRows = rowsLessOne != 0 && rowsLessOne != kRows - 1;
    // Bit 7 of the mode only says the last mode set did not clear the screen.
    if ((video.mode & 0x7F) != kColorText || otherRows) BiosSetVideoMode(kColorText);  // which blanks it
    if (video.page != 0) BiosSetPage(0);
    startBlink_ = BlinkMode();
    BiosSetBlinkMode(true);
    // The console starts in the colours under the cursor and keeps their
    // background for every cell.
    start_ = static_cast<Attribute>(BiosAttributeAtCursor() & 0x7F);
    cursor_ = BiosCursor();
    // What the screen shows is taken for what a fresh model holds: only the
    // cells the program writes are written.
    for (uint16_t& word : shown_) word = Word(Cell{32, start_});
    held_ = kNoKeyWord;
    WatchBreakKey();
    started_ = true;
  }

  Attribute StartAttribute() override { return start_; }

  bool Present(const ScreenModel& model, const ScreenEvents& events) override {
    // A clear changes no cell of the model where it is blank in light gray
    // on black, which the screen was only taken to show: every cell is written.
    ShowChanges(model, events.repaint || events.cleared);
    for (int i = 0; i < events.bells; ++i) BiosTeletype(7);
    const CursorPlace at{static_cast<uint8_t>(model.Column() - 1), static_cast<uint8_t>(model.Row() - 1)};
    if (at.column != cursor_.column || at.row != cursor_.row) {
      BiosSetCursor(at);
      cursor_ = at;
    }
    return true;
  }

  // The word 0000 that Ctrl-Break leaves is no key, but while the break is
  // not acted on it stands for one, as the BIOS meant it to.
  bool KeyWaiting() override {
    if (held_ != kNoKeyWord) return true;
    for (;;) {
      const uint16_t word = BiosPeekKey();
      if (word == kNoKeyWord) return false;
      if (word != kBreakWord || BreakNoticed()) return true;
      BiosReadKey();
    }
  }

  PcKey ReadKey() override {
    uint16_t word = held_;
    held_ = kNoKeyWord;
    if (word == kNoKeyWord) word = BiosReadKey();
    // For Ctrl-Break: nothing, which the console never returns, since it acts
    // on the break first.
    if (word == kBreakWord) return PcKey{};
    return PcKeyOfWord(word);
  }

  void DiscardKeys() override {
    held_ = kNoKeyWord;
    while (BiosPeekKey() != kNoKeyWord) BiosReadKey();
  }

  Nanos Now() override { return clock_.Now(); }

  Wake Sleep(Nanos deadline) override {
    Nanos now = clock_.Now();
    if (now >= deadline) return Wake::Deadline;
    BiosAnnounceWait(static_cast<uint32_t>((deadline - now) / 1000));
    // Halted until the last tick, which the timer's tick ends at the latest;
    // that tick is waited out on the chip's count.
    for (now = clock_.Now(); now < deadline; now = clock_.Now()) {
      if (deadline - now > kTickNanos) Halt();
    }
    return Wake::Deadline;
  }

  // Called when no key is waiting.
  Wake WaitForKey(Nanos deadline) override {
    for (;;) {
      if (BreakNoticed()) return Wake::Interrupt;
      if (deadline == kForever) {
        // The BIOS's own wait; Ctrl-Break ends it with the word 0000.
        const uint16_t word = BiosReadKey();
        if (word == kBreakWord) continue;
        held_ = word;
        return Wake::Input;
      }
      if (KeyWaiting()) return Wake::Input;
      if (clock_.Now() >= deadline) return Wake::Deadline;
      Halt();
    }
  }

  bool InterruptNoticed() override { return BreakNoticed(); }

  // The PC's timer, which DOS's own clock counts from, read without a DOS
  // call: with BREAK=ON DOS would take a waiting Ctrl-C at the call to our
  // int 23h, and the game's Ctrl-C, a key like any other, would stop it.
  uint64_t TimeOfDay() override {
    const TimerReading now = ReadTimer();
    return uint64_t{now.ticks} << 16 | now.cycles;
  }

  [[noreturn]] void Exit(int status) override {
    if (started_ && !startBlink_) BiosSetBlinkMode(false);  // bright backgrounds, as found
    UnwatchBreakKey();
    DosExit(static_cast<uint8_t>(status));
  }

 private:
  // A cell as the text screen holds it: the code, then the attribute.
  static uint16_t Word(Cell cell) { return static_cast<uint16_t>(cell.attr << 8 | cell.code); }

  // The runs of cells that differ from what the screen shows (the model's
  // rows lie one after another, as on the screen), or every cell.
  void ShowChanges(const ScreenModel& model, bool all) {
    static_assert(sizeof(Cell) == 2, "a model's cell is the screen's word");
    constexpr uint16_t kCells = kRows * kColumns;
    const Cell* want = model.Cells(1);
    for (uint16_t c = 0; c < kCells;) {
      if (!all) c = static_cast<uint16_t>(c + LeadingSame(want + c, shown_ + c, static_cast<uint16_t>(kCells - c)));
      if (c == kCells) return;
      const auto rest = static_cast<uint16_t>(kCells - c);
      const uint16_t run = all ? rest : LeadingDifferent(want + c, shown_ + c, rest);
      memcpy(shown_ + c, want + c, run * 2u);
      CopyToTextScreen(c, want + c, run);
      c = static_cast<uint16_t>(c + run);
    }
  }

  uint16_t shown_[kRows * kColumns];  // what the screen shows, as the model's words
  CursorPlace cursor_{};
  Attribute start_ = kStartAttribute;  // under the cursor at the start
  uint16_t held_ = kNoKeyWord;         // a key the BIOS wait took, not yet read
  bool started_ = false;
  bool startBlink_ = true;  // attribute bit 7 blinked at the start (else: bright backgrounds)
  PcClock clock_;
};

}  // namespace

Platform& OpenPlatform() {
  static DosScreen screen;
  return screen;
}

}  // namespace console
