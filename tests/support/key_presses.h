// A back end's key translation checked against a table of presses: each
// press is a key or not, and a key gives the PC's code and second byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace testing_keys {

template <typename Event>
struct Press {
  const char* what;
  Event event;
  bool isKey;
  std::uint8_t code;
  std::uint8_t second;
};

template <typename Event, typename Translate>
void ExpectEachPress(std::span<const Press<Event>> presses, Translate pcKeyOf) {
  for (const Press<Event>& press : presses) {
    const auto key = pcKeyOf(press.event);
    ASSERT_EQ(key.has_value(), press.isKey) << press.what;
    if (!key) continue;
    EXPECT_FALSE(key->gone) << press.what;
    EXPECT_EQ(key->code, press.code) << press.what;
    EXPECT_EQ(key->second, press.second) << press.what;
  }
}

}  // namespace testing_keys
