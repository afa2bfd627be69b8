#!/bin/sh
# Fails unless the program's first instructions, from _start up to
# DosCpuChecked (the processor check), are code an 8086 runs: on an older
# processor they must say that the program needs a 386, not hang it. Each
# instruction is one an 8086 has, none has an operand- or address-size
# prefix (66h, 67h) or a 32-bit register, and a shift or rotate goes by 1
# or CL (by an immediate, even 1, is the 186's, as is a push of an immediate).
# Usage: check-8086-start.sh NM OBJDUMP PROGRAM
set -eu
nm=$1
objdump=$2
program=$3
address() { "$nm" "$program" | awk -v name="$1" '$3 == name { print "0x" $1 }'; }
start=$(address _start)
end=$(address DosCpuChecked)
if [ -z "$start" ] || [ -z "$end" ]; then
  echo "$program: no _start or DosCpuChecked" >&2
  exit 1
fi
# Address, bytes, mnemonic and operands, a line an instruction.
code=$("$objdump" -d -M i8086 --start-address="$start" --stop-address="$end" "$program" |
  grep -E '^ +[0-9a-f]+:	')
if [ -z "$code" ]; then
  echo "$program: nothing between _start and DosCpuChecked" >&2
  exit 1
fi
allowed='pushf|popf|push|pop|xor|or|and|test|cmp|add|sub|inc|dec|neg|not|mov|jmp|je|jne|jz|jnz|jb|jae|jbe|ja|jl|jge|jle|jg|js|jns|jcxz|loop|call|ret|int|cli|sti|cld|std|clc|stc|nop|shl|shr|sar|rol|ror|rcl|rcr|lods[bw]?|stos[bw]?|movs[bw]?|rep|xchg|lea|cbw|cwd|lahf|sahf|in|out|iret'
bad=$(echo "$code" | awk -F'\t' -v allowed="^($allowed)$" '
  $3 != "" {
    bytes = $2; gsub(/ +$/, "", bytes)
    split($3, parts, " "); mnemonic = parts[1]; operands = $3; sub(/^[^ ]+ */, "", operands)
    first = substr(bytes, 1, 2)
    why = ""
    if (first == "66" || first == "67") why = "size prefix"
    else if (mnemonic !~ allowed) why = "not an 8086 instruction"
    else if (operands ~ /%e[a-z][a-z]/) why = "32-bit register"
    else if (mnemonic == "push" && operands ~ /^\$/) why = "push of an immediate"
    else if (mnemonic ~ /^(shl|shr|sar|rol|ror|rcl|rcr)$/ && operands ~ /^\$/) why = "shift by an immediate"
    if (why != "") print $0 "   <- " why
  }')
if [ -n "$bad" ]; then
  echo "$program: code before the processor check that an 8086 cannot run:" >&2
  echo "$bad" >&2
  exit 1
fi
