#include "tests/support/sim_terminal.h"

#include <algorithm>

#include "console/console.h"

namespace sim {

SimTerminal::SimTerminal() = default;
SimTerminal::~SimTerminal() { console::ConsoleUsePlatform(nullptr); }

void SimTerminal::TypeAt(Nanos at, std::string_view bytes) {
  Event event{at, std::string(bytes)};
  events_.insert(std::upper_bound(events_.begin(), events_.end(), at,
                                  [](Nanos t, const Event& e) { return t < e.at; }),
                 event);
}

void SimTerminal::InterruptAt(Nanos at) {
  events_.insert(std::upper_bound(events_.begin(), events_.end(), at,
                                  [](Nanos t, const Event& e) { return t < e.at; }),
                 Event{at, {}});
}

void SimTerminal::Deliver() {
  auto due = events_.begin();
  for (; due != events_.end() && due->at <= now_; ++due) {
    if (due->bytes.empty()) {
      interrupt_ = true;
    } else {
      input_.insert(input_.end(), due->bytes.begin(), due->bytes.end());
    }
  }
  events_.erase(events_.begin(), due);
}

Nanos SimTerminal::NextEvent() const { return events_.empty() ? console::kForever : events_.front().at; }

bool SimTerminal::Write(std::string_view bytes) {
  ++writes_;
  if (failFrom_ != 0 && writes_ >= failFrom_) return false;
  bytes_ += bytes.size();
  if (keepOutput_) output_.append(bytes);
  if (onWrite) onWrite(bytes);
  return true;
}

bool SimTerminal::InputWaiting() {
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

void SimTerminal::DiscardInput() {
  Deliver();
  input_.clear();
}

console::Wake SimTerminal::Wait(Nanos deadline, bool forInput) {
  if (!forInput) {
    pauses_.push_back({now_, deadline - now_});
    now_ = std::max(now_, deadline);
    Deliver();
    return console::Wake::Deadline;
  }
  for (;;) {
    Deliver();
    if (interrupt_) return console::Wake::Interrupt;
    if (!input_.empty()) return console::Wake::Input;
    const Nanos next = NextEvent();
    if (next == console::kForever && deadline == console::kForever) {
      throw Stuck("waiting for a key that never comes");
    }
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
