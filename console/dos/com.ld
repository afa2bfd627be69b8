/* A DOS .COM image: one 64 KB segment, loaded at offset 0x100 after the PSP,
   code first (the start stub at the very beginning), then data, then .bss
   and the stack at the top of the segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
EXTERN(_start)

/* What the stack may need at most, below the top of the segment. */
STACK_RESERVE = 8K;

SECTIONS {
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors) }
}

ASSERT(__bss_end + STACK_RESERVE <= 0x10000, "the image, its .bss and the stack reserve pass 64 KB")
