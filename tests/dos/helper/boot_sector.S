# BOOT.BIN: the boot sector of the tests' floppy for a PC with no DOS. The
# BIOS loads it at 0000:7C00 with the drive in DL. It reads the sectors that
# follow it (their count in the word before the signature, written by the
# test) to 6000:0000, one at a time, copies the loader (QLOAD.COM, which
# starts on the second of them) to 0800:0100, and runs it as DOS runs a .COM.
# A floppy of 1.44 MB: 18 sectors a track, 2 heads.
  .code16
  .text
  .globl _start
_start:
  cli
  xorw %ax, %ax
  movw %ax, %ds
  movw %ax, %ss
  movw $0x7C00, %sp
  sti
  movb %dl, drive
  movw $0x6000, %ax
  movw %ax, %es
  movw $1, %si
1:
  cmpw sectors, %si
  ja 3f
  movw %si, %ax
  xorw %dx, %dx
  movw $18, %cx
  divw %cx
  movb %dl, %cl
  incb %cl
  movb %al, %dh
  andb $1, %dh
  shrw $1, %ax
  movb %al, %ch
  movb drive, %dl
  xorw %bx, %bx
  movw $0x0201, %ax
  int $0x13
  jc 4f
  movw %es, %ax
  addw $0x20, %ax
  movw %ax, %es
  incw %si
  jmp 1b
3:
  cld
  movw $0x6020, %ax
  movw %ax, %ds
  movw $0x0800, %ax
  movw %ax, %es
  xorw %si, %si
  movw $0x100, %di
  movw $0x8000, %cx
  rep movsb
  cli
  movw %ax, %ds
  movw %ax, %ss
  movw $0xFFFE, %sp
  sti
  ljmp $0x0800, $0x0100
4:
  movw $message, %si
5:
  lodsb
  testb %al, %al
  jz 6f
  movb $0x0E, %ah
  xorw %bx, %bx
  int $0x10
  jmp 5b
6:
  hlt
  jmp 6b

drive:
  .byte 0
message:
  .asciz "The tests' floppy cannot be read."
  .org 508
sectors:
  .word 0
  .byte 0x55, 0xAA
