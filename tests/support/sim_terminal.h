// A simulated terminal with a virtual clock, put in place of the real one so
// that the whole program runs in a test: a pause of 2500 ms costs nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "console/vt/vt_terminal.h"

namespace sim {

using console::Nanos;

constexpr Nanos Ms(std::int64_t ms) { return ms * 1'000'000; }

// What the simulated process's exit throws, to unwind the program to the test.
struct Exited {
  int status;
};

// A wait for a key that would never end.
struct Stuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Pause {
  Nanos start;
  Nanos length;
};

class SimTerminal final : public console::VtTerminal {
 public:
  SimTerminal();
  ~SimTerminal();

  // Keys arrive at a virtual time (absolute, counted from the start at 0).
  void TypeAt(Nanos at, std::string_view bytes);
  void Type(std::string_view bytes) { TypeAt(now_, bytes); }
  void InterruptAt(Nanos at);
  // The window takes a new size at a virtual time (the terminal's screen then needs a repaint).
  void ResizeAt(Nanos at, int columns, int rows);
  // The process is stopped and continued at a virtual time: its screen needs a repaint.
  void ContinueAt(Nanos at) { ResizeAt(at, size_.columns, size_.rows); }
  // Pauses are logged unless told otherwise (a long run would keep millions).
  void KeepPauses(bool keep) { keepPauses_ = keep; }
  // Writes from the nth on (counted from 1) fail, as on a terminal that went away.
  void FailWritesFrom(int nth) { failFrom_ = nth; }
  // Called with every write as the terminal takes it.
  std::function<void(std::string_view)> onWrite;

  const std::vector<Pause>& Pauses() const { return pauses_; }
  int Writes() const { return writes_; }
  std::size_t BytesWritten() const { return bytes_; }
  const std::string& Output() const { return output_; }
  void KeepOutput(bool keep) { keepOutput_ = keep; }
  std::size_t KeysLeft() const { return input_.size(); }
  int ReadCalls() const { return reads_; }

  // The terminal cannot blink: the console blinks its glyphs for it.
  void EmulateBlink(bool emulate) { SetTraits({.emulateBlink = emulate}); }
  // What the renderer knows of the terminal it talks to, before the console starts.
  using console::VtTerminal::SetTraits;
  // The time of day the console reads for its seed.
  void SetTimeOfDay(std::uint64_t time) { timeOfDay_ = time; }
  // The attribute under the cursor at the start, for a screen that can tell.
  void SetStartAttribute(console::Attribute attribute) { startAttribute_ = attribute; }

  // console::Platform
  Nanos Now() override { return now_; }
  bool InterruptNoticed() override;
  std::uint64_t TimeOfDay() override { return timeOfDay_; }
  console::Attribute StartAttribute() override { return startAttribute_; }
  [[noreturn]] void Exit(int status) override;

 protected:
  bool WriteBytes(std::string_view bytes) override;
  console::WindowSize Size() override { return size_; }
  bool ByteWaiting() override;
  int ReadByte() override;
  void DiscardBytes() override;
  console::Wake SleepUntil(Nanos deadline) override;
  console::Wake WaitForByte(Nanos deadline) override;

 private:
  struct Event {
    enum Kind { Keys, Interrupt, Resize } kind;
    Nanos at;
    std::string bytes;
    console::WindowSize size;
  };
  void Add(Event event);
  void Deliver();  // everything due by now
  Nanos NextEvent() const;

  Nanos now_ = 0;
  std::vector<Event> events_;  // kept in time order
  std::deque<std::uint8_t> input_;
  bool interrupt_ = false;
  bool repaint_ = false;
  bool keepPauses_ = true;
  console::WindowSize size_{80, 25};
  std::uint64_t timeOfDay_ = 0;
  console::Attribute startAttribute_ = console::kStartAttribute;
  int failFrom_ = 0;
  int writes_ = 0;
  int reads_ = 0;
  std::size_t bytes_ = 0;
  bool keepOutput_ = true;
  std::string output_;
  std::vector<Pause> pauses_;
};

// Runs body (the program or part of it) on a fresh console over terminal,
// and returns the exit status it ended with (-1 if it returned).
int RunOn(SimTerminal& terminal, const std::function<void()>& body);

}  // namespace sim
