/*
 * Holds the arithmetic of a row and prints the rows twice, as aligned text and as JSON. Both forms
 * take the peer comparison from Ratio, so they agree on it up to rounding. A missing number is NaN
 * throughout and becomes a dash in the text and null in the JSON.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// NaN is sorted out before std::min, whose result with a NaN depends on the order of its
// arguments. When both are missing, the first test returns the other NaN.
double Row::BetterPeer() const {
  if (std::isnan(peerStatement)) return peerDraw;
  if (std::isnan(peerDraw)) return peerStatement;
  return std::min(peerStatement, peerDraw);
}

// A peer of 0 gives kNone rather than an infinite ratio.
double Row::Ratio() const {
  const double peer = BetterPeer();
  return std::isnan(ours) || std::isnan(peer) || peer == 0 ? kNone : ours / peer;
}

namespace {

std::string Number(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// JSON has no NaN, hence null. Six significant digits are kept, so 1234567 becomes 1.23457e+06.
std::string JsonNumber(double value) {
  if (std::isnan(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Met(const Row& row) { return !row.met ? "" : *row.met ? "yes" : "NO"; }

// Columns are counted in characters; the units' few non-ASCII ones (×, µ)
// take two bytes of UTF-8 each.
int Width(const std::string& s) {
  // Skips UTF-8 continuation bytes, so "µs" is three bytes but two columns.
  int width = 0;
  for (unsigned char c : s) width += (c & 0xC0) != 0x80;
  return width;
}

std::string Pad(const std::string& s, int width, bool right) {
  // The max keeps a text wider than its column from turning into a huge unsigned length.
  const std::string fill(static_cast<std::size_t>(std::max(0, width - Width(s))), ' ');
  return right ? fill + s : s + fill;
}

}  // namespace

std::string TableText(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> cells = {
      {"figure", "unit", "ours", "peer/statement", "peer/draw", "ours/peer", "goal", "met"}};
  for (const Row& row : rows) {
    cells.push_back({row.figure, row.unit, Number(row.ours, row.decimals), Number(row.peerStatement, row.decimals),
                     Number(row.peerDraw, row.decimals), Number(row.Ratio(), 2), row.goal, Met(row)});
  }
  // The header is among the cells, so a column is at least as wide as its title.
  std::vector<int> widths(cells[0].size(), 0);
  for (const auto& line : cells)
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
  std::string text;
  for (std::size_t n = 0; n < cells.size(); ++n) {
    std::string line;
    for (std::size_t i = 0; i < cells[n].size(); ++i) {
      // Figures and units to the left, numbers to the right.
      const bool right = i >= 2 && i <= 5;
      line += (i == 0 ? "" : "  ") + Pad(cells[n][i], widths[i], right);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
    if (n == 0) {
      // The first column has no gap before it, hence the 2 taken off: widths 6, 4 and 5 give 21 -
      // 2 = 19 dashes.
      int total = 0;
      for (int w : widths) total += w + 2;
      text += std::string(static_cast<std::size_t>(total - 2), '-') + "\n";
    }
  }
  return text;
}

std::string TableJson(const std::vector<Row>& rows, const std::vector<std::string>& notes) {
  std::string json = "{\n  \"rows\": [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // An empty goal and an unset met are both written as null, and the last row gets no comma,
    // which JSON would reject.
    json += "    {\"figure\": " + JsonString(r.figure) + ", \"unit\": " + JsonString(r.unit) +
            ", \"ours\": " + JsonNumber(r.ours) + ", \"peer_each_statement\": " + JsonNumber(r.peerStatement) +
            ", \"peer_each_draw\": " + JsonNumber(r.peerDraw) + ", \"ratio_to_better_peer\": " + JsonNumber(r.Ratio()) +
            ", \"goal\": " + (r.goal.empty() ? "null" : JsonString(r.goal)) + ", \"met\": " +
            (!r.met   ? "null"
             : *r.met ? "true"
                      : "false") +
            "}" + (i + 1 < rows.size() ? "," : "") + "\n";
  }
  json += "  ],\n  \"notes\": [";
  for (std::size_t i = 0; i < notes.size(); ++i) json += (i ? ", " : "") + JsonString(notes[i]);
  return json + "]\n}\n";
}

}  // namespace bench
