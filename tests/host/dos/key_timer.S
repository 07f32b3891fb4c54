# A timer-tick hook for RUNPV: after a set number of ticks it puts one key into the
# BIOS keyboard buffer, as if typed while the program under test waits, or types a
# Ctrl-Break.
# dos test helper: 16-bit real mode.
        .code16
        .text
        .globl  key_timer_handler
key_timer_handler:
        cmpw    $0, %cs:key_countdown
        je      .Lchain
        decw    %cs:key_countdown
        jnz     .Lchain
        push    %ds
        push    %ax
        push    %bx
        mov     $0x40, %ax
        mov     %ax, %ds
        mov     0x1C, %bx               # the buffer's tail
        mov     %cs:key_to_type, %ax
        test    %ax, %ax
        jnz     .Lstore_key
        # Ctrl-Break, the BIOS way: the buffer emptied, a 0000h key stored, and DOS's
        # break flag set, as DOS's INT 1Bh handler sets it.
        mov     %bx, 0x1A
        movb    $1, %cs:strict_break_pending
.Lstore_key:
        mov     %ax, (%bx)
        add     $2, %bx
        cmp     $0x3E, %bx              # past the end of the 16-key ring
        jne     .Lstore_tail
        mov     $0x1E, %bx
.Lstore_tail:
        mov     %bx, 0x1C
        pop     %bx
        pop     %ax
        pop     %ds
.Lchain:
        ljmp    *%cs:previous_timer_tick

        .section .note.GNU-stack, "", @progbits
