// The processor check at the start of QUORV.COM, decided as each processor
// would decide it: the program's own first instructions, from its .COM,
// stepped by a small 8086 of the test's own whose FLAGS behave as those of
// an 8086 (bits 12 to 15 always read 1), a 286 in real mode (always 0), a
// 386 in real mode (IOPL and NT as written, bit 15 0), or a 386 in virtual
// 8086 mode under a memory manager (IOPL stays 3). The older two must be
// told that the program needs a 386 and end with status 1; the 386s must go
// on into the program's 386 code at DosCpuChecked, the stack and FLAGS as
// they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.h"

namespace {

struct Processor {
  const char* name;
  std::uint16_t fixed;     // FLAGS bits 12 to 15 that always read 1
  std::uint16_t writable;  // FLAGS bits 12 to 15 that POPF sets as given
  bool is386;
};

constexpr std::uint16_t kLowFlags = 0x0FD5;  // CF PF AF ZF SF TF IF DF OF
constexpr std::uint16_t kCarry = 0x0001, kZero = 0x0040, kSign = 0x0080, kOverflow = 0x0800;

// How the start ended: a DOS exit with its status, or the first 386
// instruction (an operand- or address-size prefix, or 0Fh) reached.
struct Outcome {
  std::optional<int> status;
  std::string said;  // int 21h AH=09h
  std::uint16_t at386 = 0;
  std::uint16_t sp = 0, flags = 0;
  std::string fault;  // an instruction the stepper does not know
};

class Stepper {
 public:
  Stepper(const std::string& com, const Processor& cpu) : memory_(0x10000), cpu_(cpu) {
    for (std::size_t i = 0; i < com.size() && 0x100 + i < memory_.size(); ++i)
      memory_[0x100 + i] = static_cast<std::uint8_t>(com[i]);
    flags_ = Popped(0x0202);
  }

  Outcome Run() {
    Outcome out;
    for (int steps = 0; steps < 1000; ++steps) {
      const std::uint16_t at = ip_;
      const std::uint8_t op = Fetch8();
      if (op == 0x66 || op == 0x67 || op == 0x0F) {
        out.at386 = at;
        break;
      }
      if (!Step(op, out)) {
        char text[64];
        std::snprintf(text, sizeof text, "instruction %02X at %04X", op, at);
        out.fault = text;
        break;
      }
      if (out.status) break;
    }
    out.sp = reg_[kSp];
    out.flags = flags_;
    return out;
  }

  std::uint16_t Flags() const { return flags_; }

 private:
  enum { kAx, kCx, kDx, kBx, kSp, kBp, kSi, kDi };

  std::uint16_t Popped(std::uint16_t value) const {
    return static_cast<std::uint16_t>((value & kLowFlags) | (value & cpu_.writable) | cpu_.fixed | 0x0002);
  }
  std::uint8_t Fetch8() { return memory_[ip_++]; }
  std::uint16_t Fetch16() {
    const std::uint16_t low = Fetch8();
    return static_cast<std::uint16_t>(low | Fetch8() << 8);
  }
  void Push(std::uint16_t v) {
    reg_[kSp] = static_cast<std::uint16_t>(reg_[kSp] - 2);
    memory_[reg_[kSp]] = static_cast<std::uint8_t>(v);
    memory_[static_cast<std::uint16_t>(reg_[kSp] + 1)] = static_cast<std::uint8_t>(v >> 8);
  }
  std::uint16_t Pop() {
    const std::uint16_t v =
        static_cast<std::uint16_t>(memory_[reg_[kSp]] | memory_[static_cast<std::uint16_t>(reg_[kSp] + 1)] << 8);
    reg_[kSp] = static_cast<std::uint16_t>(reg_[kSp] + 2);
    return v;
  }
  void SetResult(std::uint16_t r, bool carry, bool overflow) {
    flags_ = static_cast<std::uint16_t>(flags_ & ~(kCarry | kZero | kSign | kOverflow));
    if (carry) flags_ |= kCarry;
    if (r == 0) flags_ |= kZero;
    if (r & 0x8000) flags_ |= kSign;
    if (overflow) flags_ |= kOverflow;
  }
  // op 0 and, 1 or, 2 xor, 3 cmp, 4 sub, 5 test, 6 add: the result, kept
  // unless cmp or test.
  std::uint16_t Alu(int op, std::uint16_t a, std::uint16_t b) {
    std::uint32_t r = 0;
    bool carry = false, overflow = false;
    switch (op) {
      case 0:
      case 5: r = a & b; break;
      case 1: r = a | b; break;
      case 2: r = a ^ b; break;
      case 3:
      case 4:
        r = static_cast<std::uint16_t>(a - b);
        carry = b > a;
        overflow = ((a ^ b) & (a ^ r) & 0x8000) != 0;
        break;
      case 6:
        r = std::uint32_t{a} + b;
        carry = r > 0xFFFF;
        r &= 0xFFFF;
        overflow = (~(a ^ b) & (a ^ r) & 0x8000) != 0;
        break;
    }
    SetResult(static_cast<std::uint16_t>(r), carry, overflow);
    return op == 3 || op == 5 ? a : static_cast<std::uint16_t>(r);
  }
  bool Condition(std::uint8_t cc) const {
    const bool c = flags_ & kCarry, z = flags_ & kZero, s = flags_ & kSign, o = flags_ & kOverflow;
    const bool base[] = {o, c, z, c || z, s, false, s != o, z || s != o};
    if (cc / 2 == 5) return false;  // parity: not used
    return (cc & 1) ? !base[cc / 2] : base[cc / 2];
  }
  void Jump(std::int16_t by) { ip_ = static_cast<std::uint16_t>(ip_ + by); }

  bool Step(std::uint8_t op, Outcome& out) {
    static const int kAluOps[] = {6, 1, -1, -1, 0, 4, 2, 3};    // the 8 groups of 00h-3Fh and of 81h /r
    if (op < 0x40 && (op & 7) == 5 && kAluOps[op >> 3] >= 0) {  // op AX, imm16
      reg_[kAx] = Alu(kAluOps[op >> 3], reg_[kAx], Fetch16());
      return true;
    }
    if (op < 0x40 && ((op & 7) == 1 || (op & 7) == 3) && kAluOps[op >> 3] >= 0) {  // op r16, r16
      const std::uint8_t modrm = Fetch8();
      if (modrm >> 6 != 3) return false;
      const int reg = (modrm >> 3) & 7, rm = modrm & 7;
      const int to = (op & 7) == 1 ? rm : reg, from = (op & 7) == 1 ? reg : rm;
      reg_[to] = Alu(kAluOps[op >> 3], reg_[to], reg_[from]);
      return true;
    }
    if (op >= 0x50 && op <= 0x57) return Push(reg_[op - 0x50]), true;
    if (op >= 0x58 && op <= 0x5F) return reg_[op - 0x58] = Pop(), true;
    if (op >= 0x70 && op <= 0x7F) {
      const auto by = static_cast<std::int8_t>(Fetch8());
      if (Condition(op & 15)) Jump(by);
      return true;
    }
    switch (op) {
      case 0x81:
      case 0xF7: {  // group op r16, imm16; test r16, imm16
        const std::uint8_t modrm = Fetch8();
        if (modrm >> 6 != 3) return false;
        const int sub = (modrm >> 3) & 7, rm = modrm & 7;
        const int alu = op == 0xF7 ? (sub == 0 ? 5 : -1) : kAluOps[sub];
        if (alu < 0) return false;
        reg_[rm] = Alu(alu, reg_[rm], Fetch16());
        return true;
      }
      case 0xA9: reg_[kAx] = Alu(5, reg_[kAx], Fetch16()); return true;
      case 0x9C: Push(flags_); return true;
      case 0x9D: flags_ = Popped(Pop()); return true;
      case 0xEB: Jump(static_cast<std::int8_t>(Fetch8())); return true;
      case 0xE9: Jump(static_cast<std::int16_t>(Fetch16())); return true;
      case 0x90: return true;
      case 0xFA:
      case 0xFB:
      case 0xFC: return true;  // cli, sti, cld: nothing the check reads
      case 0xCD: {
        if (Fetch8() != 0x21) return false;
        const std::uint8_t ah = static_cast<std::uint8_t>(reg_[kAx] >> 8);
        if (ah == 0x09) {
          for (std::uint16_t a = reg_[kDx]; memory_[a] != '$'; ++a) out.said += static_cast<char>(memory_[a]);
        } else if (ah == 0x4C) {
          out.status = reg_[kAx] & 0xFF;
        } else {
          return false;
        }
        return true;
      }
      default: break;
    }
    if (op >= 0xB8 && op <= 0xBF) return reg_[op - 0xB8] = Fetch16(), true;
    if (op >= 0xB0 && op <= 0xB7) {  // mov r8, imm8: AL CL DL BL AH CH DH BH
      const std::uint8_t v = Fetch8();
      std::uint16_t& r = reg_[op & 3];
      r = (op & 4) ? static_cast<std::uint16_t>((r & 0x00FF) | v << 8) : static_cast<std::uint16_t>((r & 0xFF00) | v);
      return true;
    }
    return false;
  }

  std::vector<std::uint8_t> memory_;
  Processor cpu_;
  std::uint16_t reg_[8] = {0, 0, 0, 0, 0xFFFE, 0, 0, 0};
  std::uint16_t ip_ = 0x100;
  std::uint16_t flags_ = 0;
};

// The address of a symbol of the program's ELF image, as nm says.
std::uint16_t Symbol(const std::string& name) {
  const std::string command = "nm '" + std::string(QUORVANTELIS_DOS_PROGRAM_ELF) + "'";
  FILE* nm = popen(command.c_str(), "r");
  if (nm == nullptr) return 0;
  char line[256];
  unsigned address = 0;
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    char kind, symbol[200];
    unsigned value;
    if (std::sscanf(line, "%x %c %199s", &value, &kind, symbol) == 3 && name == symbol) address = value;
  }
  pclose(nm);
  return static_cast<std::uint16_t>(address);
}

TEST(DosProcessorCheck, TellsTheOldOnesAndLetsThe386sGoOn) {
  if (!std::filesystem::exists(QUORVANTELIS_DOS_PROGRAM_ELF)) GTEST_SKIP() << "no DOS build here: make dos-deps";
  const std::string com = dos::ReadFile(QUORVANTELIS_DOS_PROGRAM);
  const std::uint16_t checked = Symbol("DosCpuChecked");
  ASSERT_NE(checked, 0) << "no DosCpuChecked in " << QUORVANTELIS_DOS_PROGRAM_ELF;
  const Processor processors[] = {
      {"an 8086", 0xF000, 0x0000, false},
      {"a 286 in real mode", 0x0000, 0x0000, false},
      {"a 386 in real mode", 0x0000, 0x7000, true},
      {"a 386 in virtual 8086 mode, IOPL 3", 0x3000, 0x4000, true},
  };
  for (const Processor& cpu : processors) {
    SCOPED_TRACE(cpu.name);
    Stepper stepper(com, cpu);
    const std::uint16_t flagsAtStart = stepper.Flags();
    const Outcome out = stepper.Run();
    EXPECT_EQ(out.fault, "");
    if (cpu.is386) {
      EXPECT_FALSE(out.status.has_value()) << "ended with " << out.status.value_or(0) << ": " << out.said;
      EXPECT_EQ(out.at386, checked) << "386 code reached elsewhere";
      EXPECT_EQ(out.sp, 0xFFFE) << "the stack as it was";
      EXPECT_EQ(out.flags, flagsAtStart) << "FLAGS as they were";
    } else {
      EXPECT_EQ(out.status, 1);
      EXPECT_EQ(out.said, "This program needs a 386 or later.\r\n");
      EXPECT_EQ(out.at386, 0) << "went on into 386 code";
    }
  }
}

}  // namespace
