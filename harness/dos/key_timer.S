# A timer-tick hook for RUNPV: after a set number of ticks it puts one key into the
# BIOS keyboard buffer, as if typed while the program under test waits, or types a
# Ctrl-Break, and notes the cursor the BIOS records for the active page at that moment;
# an early key can be typed the same way at a tick of its own, counted from the run's
# start or from the first tick that finds a watched text cell changed.
# dos harness: 16-bit real mode.
        .code16
        .text

        # The BIOS data area's keyboard ring; keep in step with harness/dos/data_areas.h.
        .set    BDA_SEGMENT, 0x40
        .set    KEY_HEAD, 0x1A
        .set    KEY_TAIL, 0x1C
        .set    KEY_RING_START, 0x1E
        .set    KEY_RING_END, 0x3E
        # The cursor records, a word per page (host/dos/data_areas.h), and the active
        # page's number (a byte).
        .set    CURSOR_RECORDS, 0x50
        .set    ACTIVE_PAGE, 0x62
        .set    TEXT_SEGMENT, 0xB800

        .globl  key_timer_handler
key_timer_handler:
        push    %ds
        push    %ax
        push    %bx
        mov     $BDA_SEGMENT, %ax
        mov     %ax, %ds
        cmpw    $0, %cs:early_key_countdown
        je      .Lkey
        # A watched cell: the count starts with the first tick that finds it changed,
        # the tick after the program wrote there.
        cmpb    $0, %cs:early_key_watching
        je      .Learly_count
        push    %es
        mov     $TEXT_SEGMENT, %ax
        mov     %ax, %es
        mov     %cs:early_watch_offset, %bx
        mov     %es:(%bx), %al
        pop     %es
        cmp     %cs:early_watch_byte, %al
        je      .Lkey
        movb    $0, %cs:early_key_watching
.Learly_count:
        decw    %cs:early_key_countdown
        jnz     .Lkey
        mov     %cs:early_key, %ax
        call    store_key
.Lkey:
        cmpw    $0, %cs:key_countdown
        je      .Ldone
        decw    %cs:key_countdown
        jnz     .Ldone
        mov     ACTIVE_PAGE, %bl
        xor     %bh, %bh
        shl     $1, %bx
        mov     CURSOR_RECORDS(%bx), %ax
        mov     %ax, %cs:key_cursor_record
        mov     %cs:key_to_type, %ax
        test    %ax, %ax
        jnz     .Lstore_key
        # Ctrl-Break, the BIOS way: the buffer emptied, a 0000h key stored, and DOS's
        # break flag set, as DOS's INT 1Bh handler sets it.
        mov     KEY_TAIL, %bx
        mov     %bx, KEY_HEAD
        movb    $1, %cs:strict_break_pending
.Lstore_key:
        call    store_key
.Ldone:
        pop     %bx
        pop     %ax
        pop     %ds
        ljmp    *%cs:previous_timer_tick

        # The key in AX at the ring's tail (DS = the BIOS data area); BX is lost.
store_key:
        mov     KEY_TAIL, %bx
        mov     %ax, (%bx)
        add     $2, %bx
        cmp     $KEY_RING_END, %bx
        jne     .Lstore_tail
        mov     $KEY_RING_START, %bx
.Lstore_tail:
        mov     %bx, KEY_TAIL
        ret

        .section .note.GNU-stack, "", @progbits
