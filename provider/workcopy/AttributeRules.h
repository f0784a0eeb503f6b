#pragma once
// The file attributes that the check-out state is kept in, computed without
// touching a file: the values are the system's own bit values, so the rules can
// be checked natively too (Wine reports the archive bit on every file and can
// clear it on none, so there the effect itself cannot be seen).
//   AttributesForWritable   a checked-out file: writable, archive bit cleared
//   AttributesForReadOnly   a checked-in file: read-only, archive bit set

namespace workcopy {

const unsigned long kAttributeReadOnly = 0x1;
const unsigned long kAttributeHidden = 0x2;
const unsigned long kAttributeSystem = 0x4;
const unsigned long kAttributeDirectory = 0x10;
const unsigned long kAttributeArchive = 0x20;
const unsigned long kAttributeNormal = 0x80;
const unsigned long kAttributeTemporary = 0x100;
const unsigned long kAttributeOffline = 0x1000;
const unsigned long kAttributeNotContentIndexed = 0x2000;

// What to hand to SetFileAttributes for a file whose attributes are `current`;
// attributes the call does not take are dropped, and "none" is given as NORMAL.
unsigned long AttributesForWritable(unsigned long current);
unsigned long AttributesForReadOnly(unsigned long current);

} // namespace workcopy
