# Sourced by tools/install-deps.sh and tools/fresh-machine-check.sh: lets this machine run
# 32-bit Windows programs through Wine's 32-bit loader.
#
#   mount_binfmt     mounts binfmt_misc when it is not mounted
#   register_i386    registers qemu-i386-static for i386 ELF files unless a handler is enabled
#
# The kernel here runs no 32-bit code itself: binfmt_misc hands every i386 ELF file to
# qemu-i386-static, which is what lets Debian's wine32 run the x86 deliverables.
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
I386_INTERPRETER=/usr/bin/qemu-i386-static
binfmt=/proc/sys/fs/binfmt_misc

mount_binfmt() {
  [ -e $binfmt/register ] && return 0
  $SUDO mount -t binfmt_misc binfmt_misc $binfmt ||
    { echo "cannot mount binfmt_misc on $binfmt: 32-bit programs cannot run here" >&2; exit 1; }
}

# Any enabled handler for i386 ELF files will do (Debian's own registration included);
# flag F opens the interpreter now, so it also works for processes in other mount namespaces.
register_i386() {
  local entry
  for entry in $binfmt/*; do
    [ -f "$entry" ] || continue
    grep -qx enabled "$entry" 2>/dev/null && grep -q '^magic 7f454c46010101000000000000000000020003' "$entry" && return 0
  done
  [ -e $binfmt/qemu-i386 ] && echo -1 | $SUDO tee $binfmt/qemu-i386 >/dev/null   # a disabled leftover
  printf ':qemu-i386:M::%s:%s:%s:F' "$I386_MAGIC" "$I386_MASK" "$I386_INTERPRETER" | $SUDO tee $binfmt/register >/dev/null ||
    { echo "cannot register $I386_INTERPRETER for i386 programs in $binfmt" >&2; exit 1; }
}

