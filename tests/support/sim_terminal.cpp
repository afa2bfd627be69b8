/*
 * Lets the console run against a virtual clock: now_ moves only in SleepUntil and WaitForByte, to
 * a deadline or the time of a scheduled event. Events wait in events_ in time order, and Deliver
 * turns those that are due into input bytes, the interrupt flag, or a new size with a repaint
 * request. The reading and waiting methods call Deliver first, so they act on the state as of
 * now_. RunOn installs the terminal, runs the body and turns the exception thrown by Exit into a
 * return value.
 */
#include "tests/support/sim_terminal.h"

#include <algorithm>

#include "console/console.h"

namespace sim {

SimTerminal::SimTerminal() = default;
SimTerminal::~SimTerminal() { console::ConsoleUsePlatform(nullptr); }

void SimTerminal::Add(Event event) {
  // upper_bound puts an event behind others of the same time, so keys typed for one moment arrive
  // in the order they were added.
  events_.insert(
      std::upper_bound(events_.begin(), events_.end(), event.at, [](Nanos t, const Event& e) { return t < e.at; }),
      std::move(event));
}

void SimTerminal::TypeAt(Nanos at, std::string_view bytes) { Add({Event::Keys, at, std::string(bytes), {}}); }

void SimTerminal::InterruptAt(Nanos at) { Add({Event::Interrupt, at, {}, {}}); }

void SimTerminal::ResizeAt(Nanos at, int columns, int rows) { Add({Event::Resize, at, {}, {columns, rows}}); }

void SimTerminal::Deliver() {
  auto due = events_.begin();
  for (; due != events_.end() && due->at <= now_; ++due) {
    switch (due->kind) {
      case Event::Keys: input_.insert(input_.end(), due->bytes.begin(), due->bytes.end()); break;
      case Event::Interrupt: interrupt_ = true; break;
      case Event::Resize:
        size_ = due->size;
        repaint_ = true;
        break;
    }
  }
  events_.erase(events_.begin(), due);
}

Nanos SimTerminal::NextEvent() const { return events_.empty() ? console::kForever : events_.front().at; }

bool SimTerminal::WriteBytes(std::string_view bytes) {
  ++writes_;
  // A failFrom_ of 0 turns failures off; with 3, writes 1 and 2 succeed and the third and later
  // ones fail, counted in writes_ but not in bytes_.
  if (failFrom_ != 0 && writes_ >= failFrom_) return false;
  bytes_ += bytes.size();
  if (keepOutput_) output_.append(bytes);
  if (onWrite) onWrite(bytes);
  return true;
}

bool SimTerminal::ByteWaiting() {
  Deliver();
  return !input_.empty();
}

int SimTerminal::ReadByte() {
  Deliver();
  ++reads_;
  if (input_.empty()) return -1;
  const int byte = input_.front();
  input_.pop_front();
  return byte;
}

void SimTerminal::DiscardBytes() {
  Deliver();
  input_.clear();
}

console::Wake SimTerminal::SleepUntil(Nanos deadline) {
  Deliver();
  if (repaint_) {
    repaint_ = false;
    return console::Wake::Repaint;
  }
  // The length asked for is logged, even if a resize then cuts the pause short.
  if (keepPauses_) pauses_.push_back({now_, deadline - now_});
  // Only a repaint breaks a pause; the interrupt key waits for the next write.
  for (auto e = events_.begin(); e != events_.end() && e->at < deadline; ++e) {
    if (e->kind == Event::Resize) {
      now_ = std::max(now_, e->at);
      Deliver();
      repaint_ = false;
      return console::Wake::Repaint;
    }
  }
  now_ = std::max(now_, deadline);
  Deliver();
  return console::Wake::Deadline;
}

console::Wake SimTerminal::WaitForByte(Nanos deadline) {
  for (;;) {
    Deliver();
    if (interrupt_) return console::Wake::Interrupt;
    if (repaint_) {
      repaint_ = false;
      return console::Wake::Repaint;
    }
    if (!input_.empty()) return console::Wake::Input;
    const Nanos next = NextEvent();
    if (next == console::kForever && deadline == console::kForever) {
      throw Stuck("waiting for a key that never comes");
    }
    // On a tie the deadline wins, and the event is delivered by the next call. The max keeps a
    // deadline already past from turning the clock back.
    if (deadline <= next) {
      now_ = std::max(now_, deadline);
      return console::Wake::Deadline;
    }
    now_ = next;
  }
}

bool SimTerminal::InterruptNoticed() {
  Deliver();
  return interrupt_;
}

void SimTerminal::Exit(int status) { throw Exited{status}; }

int RunOn(SimTerminal& terminal, const std::function<void()>& body) {
  console::ConsoleUsePlatform(&terminal);
  try {
    body();
  } catch (const Exited& exited) {
    return exited.status;
  }
  return -1;
}

}  // namespace sim
