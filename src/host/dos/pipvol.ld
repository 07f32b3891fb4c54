/* PIPVOL.COM: one flat image loaded at offset 0x100 of its segment. Keep the symbols
   __bss_start and __bss_end in step with start.S. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : {
    *(.startup)
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
  }
  .data : {
    *(.data .data.*)
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /* The entry runs no constructors, so none may exist. */
  .init_array : {
    KEEP(*(.init_array .init_array.* .ctors .ctors.*))
  }
  ASSERT(SIZEOF(.init_array) == 0, "a global needs a constant initialiser: constructors are never run")
  /DISCARD/ : {
    *(.eh_frame*)
    *(.comment)
    *(.note*)
  }
}
