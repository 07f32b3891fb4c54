# Entry of a .COM program at offset 0x100: the stack inside the program's own memory,
# the processor check, the memory check, cleared memory, then C++.
# dos: 16-bit real mode. Keep __bss_start and __bss_end in step with pipvol.ld.
        .code16
        .section .startup, "ax"
        .globl _start

        # The least stack the C++ code may have; the string space ends below it. Global
        # so that the ELF names it for the start-up's test (the image holds no symbols).
        .globl  STACK_RESERVE
        .set    STACK_RESERVE, 1024

_start:
        # Only 8086 instructions until the processor is known to be a 386.
        # DOS starts a .COM program with SP = FFFEh even in a block smaller than 64 KiB,
        # so the first push would land in another program's memory. Before anything is
        # pushed, bring the stack down to the end of the block, whose segment DOS keeps
        # at offset 2 of the program segment prefix (CS = DS = SS = the PSP here).
        mov     0x02, %ax
        mov     %cs, %dx
        sub     %dx, %ax                # paragraphs the program owns
        cmp     $0x1000, %ax
        jae     .Lstack_inside
        mov     $4, %cl
        shl     %cl, %ax                # bytes
        cmp     %sp, %ax
        jae     .Lstack_inside
        mov     %ax, %sp
.Lstack_inside:
        # The processor before the memory: more memory would not let an 8086 or 286 run
        # PIPVOL, so that is what it must be told. FLAGS bits 12-15 are stuck at 1 on an
        # 8086 or 80186 and stuck at 0 in real mode on a 286. The check pushes two bytes at
        # most, and the stack is inside the block already.
        mov     $.Lneed_386_text, %dx
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lrefuse
        mov     %cx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        and     $0xF000, %ax
        jz      .Lrefuse

        # The zero-initialised data and the least stack must both fit below the stack's
        # top before either is touched.
        mov     $.Lno_memory_text, %dx
        cmp     $__bss_end + STACK_RESERVE, %sp
        jb      .Lrefuse

        # From here on the processor is a 386. tools/image/check-dos-8086 holds the code from
        # _start to here, and from refuse_run to refusal_end, to 8086 instructions.
        .globl  processor_known
processor_known:
        # DOS leaves memory as it was: clear the zero-initialised data.
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb

        # -m16 code pushes and returns with 32-bit operands. The first argument (AX) is
        # where the string space ends: the stack's reserve begins there.
        movzwl  %sp, %esp
        mov     %sp, %ax
        sub     $STACK_RESERVE, %ax
        calll   dos_main

        # The '$'-ended message at DX (AX from C++: refuse_run), then exit status 1.
        # DOS 1 has no function 4Ch and no exit status: there the run ends at once, with
        # nothing written.
        .globl  refuse_run
refuse_run:
        mov     %ax, %dx
.Lrefuse:
        mov     $0x30, %ah
        int     $0x21
        cmp     $2, %al
        jb      .Lend_dos_1
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21
.Lend_dos_1:
        int     $0x20
        .globl  refusal_end
refusal_end:

.Lneed_386_text:
        .ascii  "PIPVOL needs a 386 or later processor\r\n$"
.Lno_memory_text:
        .ascii  "Not enough memory\r\n$"


        .section .note.GNU-stack, "", @progbits
