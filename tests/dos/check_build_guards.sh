#!/bin/sh
# The DOS build's guards, each shown programs it must let through and ones
# it must refuse: an instruction newer than the 386 (check-386.sh), code an
# 8086 cannot run before the processor check (check-8086-start.sh), and an
# image whose .bss and stack reserve pass 64 KB (com.ld's assertion).
# Usage: check_build_guards.sh SOURCE_DIR
set -eu
dos="$1/console/dos"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

program() {  # NAME INSTRUCTION: a function of one instruction, as the compiler's code
  printf '.code16gcc\n.text\n.globl _start\n_start:\n  %s\n  retl\n' "$2" > "$dir/$1.s"
  g++ -m16 -c "$dir/$1.s" -o "$dir/$1.o"
}
program old 'movl %eax, %ebx'
program new 'cmovl %eax, %ebx'
"$dos/check-386.sh" objdump "$dir/old.o" || { echo "check-386.sh refused a 386 instruction"; failed=1; }
if "$dos/check-386.sh" objdump "$dir/new.o" 2>/dev/null; then echo "check-386.sh let a cmov through"; failed=1; fi

# A start of INSTRUCTIONS (lines) up to DosCpuChecked, then 386 code.
start() {  # NAME INSTRUCTIONS
  printf '.code16\n.text\n.globl _start\n_start:\n%s\n.globl DosCpuChecked\nDosCpuChecked:\n  movzwl %%sp, %%esp\n  retl\n' \
    "$2" > "$dir/$1.s"
  g++ -m16 -c "$dir/$1.s" -o "$dir/$1.o"
}
start check '  pushfw
  xorw %ax, %ax
  pushw %ax
  popfw
  shlw $1, %ax
  testw $0x7000, %ax
  jz 1f
1:
  movw $0x4C01, %ax
  int $0x21'
"$dos/check-8086-start.sh" nm objdump "$dir/check.o" ||
  { echo "check-8086-start.sh refused 8086 code"; failed=1; }
for bad in 'movzwl %sp, %esp' 'pushl $0' 'xorl %eax, %eax' 'addr32 movw (%eax), %ax' 'pushw $1' 'shlw $4, %ax' '.byte 0xC1, 0xE0, 0x01' \
  'movzwl %ax, %eax' 'pushaw' 'setc %al'; do
  start bad "  $bad"
  if "$dos/check-8086-start.sh" nm objdump "$dir/bad.o" 2>/dev/null; then
    echo "check-8086-start.sh let '$bad' through before the processor check"
    failed=1
  fi
done

image() {  # NAME BSS_BYTES: a program of that much .bss, linked by com.ld
  printf 'char data[%s];\nextern "C" void _start() { data[0] = 1; }\n' "$2" > "$dir/$1.cpp"
  g++ -m16 -march=i386 -ffreestanding -fno-pic -fno-pie -nostdlib -static -no-pie \
    -Wl,--no-warn-rwx-segments -Wl,-T,"$dos/com.ld" "$dir/$1.cpp" -o "$dir/$1" 2>"$dir/$1.log"
}
image fits 40000 || { echo "com.ld refused 40000 bytes of .bss:"; cat "$dir/fits.log"; failed=1; }
if image too_big 60000; then
  echo "com.ld let 60000 bytes of .bss and the stack reserve through"
  failed=1
elif ! grep -q "pass 64 KB" "$dir/too_big.log"; then
  echo "com.ld refused the big image for another reason:"
  cat "$dir/too_big.log"
  failed=1
fi
exit $failed
