#!/bin/sh
# Fails when the 16-bit program has an instruction that a 386 (with its
# coprocessor) cannot run: cmov, fcomi, bswap, cpuid and the like hang it.
# (ud2, which __builtin_trap gives, is undefined on every CPU alike.)
set -eu
objdump=$1
program=$2
newer='cmov|fcmov|fcomi|fucomi|bswap|cmpxchg|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdmsr|wrmsr|rsm|sysenter|sysexit|fisttp|movnti|prefetch|[lms]fence|%[xy]mm|emms'
found=$("$objdump" -d -M i8086 --no-show-raw-insn "$program" | grep -E "	($newer)" || true)
if [ -n "$found" ]; then
  echo "$program: instructions newer than the 386:" >&2
  echo "$found" | head -20 >&2
  exit 1
fi
