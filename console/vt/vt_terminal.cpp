/*
 * Joins the renderer and the key decoder to a back end's byte stream. Present sends the renderer's
 * bytes in one write; ReadKey gathers input in keyBytes_ until it decodes to a key. Bytes left
 * over there count as waiting input for later calls.
 */
#include "console/vt/vt_terminal.h"

#include <span>

namespace console {

void VtTerminal::Start() {
  renderer_ = Renderer(traits_);
  sized_ = false;
  repaintPending_ = false;
  keyCount_ = 0;
}

void VtTerminal::SetTraits(TerminalTraits traits) {
  traits_ = traits;
  renderer_ = Renderer(traits_);
  sized_ = false;
}

bool VtTerminal::Present(const ScreenModel& model, const ScreenEvents& events) {
  if (!sized_ || events.repaint) {
    const WindowSize size = Size();
    renderer_.SetSize(size.columns, size.rows);
    sized_ = true;
  }
  out_.clear();
  renderer_.Render(model, events, out_);
  return out_.empty() || WriteBytes(out_);
}

bool VtTerminal::KeyWaiting() { return keyCount_ > 0 || ByteWaiting(); }

PcKey VtTerminal::ReadKey() {
  for (;;) {
    const std::span<const uint8_t> bytes(keyBytes_.data(), static_cast<size_t>(keyCount_));
    // A full buffer has no room for another byte, so decoding must settle for these.
    DecodedKey key = DecodeKey(bytes, keyCount_ == kLongestKeySequence);
    if (key.status == DecodedKey::Status::NeedMore && keyCount_ > 0 && !ByteWaiting()) {
      // The rest of a sequence, if it is one, comes at once or not at all.
      const Wake wake = WaitForByte(Now() + kSequenceGap);
      // ReadKey cannot return a repaint, so the next Sleep or WaitForKey reports it.
      if (wake == Wake::Repaint) repaintPending_ = true;
      if (wake != Wake::Input) key = DecodeKey(bytes, true);
    }
    if (key.status == DecodedKey::Status::Key) {
      keyCount_ -= key.consumed;
      // Of 5 bytes held with 3 consumed, bytes 3 and 4 move to 0 and 1.
      for (int i = 0; i < keyCount_; ++i) keyBytes_[i] = keyBytes_[i + key.consumed];
      return PcKey{false, key.code, key.second};
    }
    const int byte = ReadByte();
    if (byte < 0) return PcKey{true, 0, 0};
    keyBytes_[keyCount_++] = static_cast<uint8_t>(byte);
  }
}

void VtTerminal::DiscardKeys() {
  keyCount_ = 0;
  DiscardBytes();
}

Wake VtTerminal::Sleep(Nanos deadline) {
  if (repaintPending_) {
    repaintPending_ = false;
    return Wake::Repaint;
  }
  return SleepUntil(deadline);
}

Wake VtTerminal::WaitForKey(Nanos deadline) {
  if (repaintPending_) {
    repaintPending_ = false;
    return Wake::Repaint;
  }
  // These bytes have already left the back end, so waiting there could miss them.
  if (keyCount_ > 0) return Wake::Input;
  return WaitForByte(deadline);
}

}  // namespace console
