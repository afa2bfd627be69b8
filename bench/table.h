// The bench's one table: every figure for our console and for the peer's two
// ways of refreshing, their ratio and the goal, as text and as JSON.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bench {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Row {
  std::string figure;
  std::string unit;
  double ours = kNone;
  double peerStatement = kNone;  // ncurses, refreshing at every write statement
  double peerDraw = kNone;       // ncurses, refreshing once per draw and per erase
  std::string goal;              // empty: none
  std::optional<bool> met;
  int decimals = 0;

  // The better (smaller) of the peer's two; kNone when neither was measured.
  double BetterPeer() const;
  // ours / BetterPeer().
  double Ratio() const;
};

std::string TableText(const std::vector<Row>& rows);
std::string TableJson(const std::vector<Row>& rows, const std::vector<std::string>& notes);

}  // namespace bench
